// quillbox-db sync run as the user and the timer run it, against a Radicale of the test's own,
// with the user's configuration in a folder of the test's own: what a file may not choose, one
// sync per file, account changes and the statuses a timer acts on.

#include "support/RadicaleServer.h"

#include "sync/Account.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSslConfiguration>
#include <QtTest>

#include <sqlite3.h>

#include <optional>

using namespace quillbox;

class tst_SyncAccount : public QObject {
    Q_OBJECT

    std::optional<RadicaleServer> server;
    std::optional<QTemporaryDir> home;
    QString file, config;

    struct Run {
        int status = -1;
        QString out, err;
    };

    // The tool with the user's folders of the test's own; started and left to run when `p` is
    // given.
    Run tool(const QStringList& arguments, const QString& password = RadicaleServer::password,
             QProcess* p = nullptr) {
        QProcess own;
        QProcess& q = p ? *p : own;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home->path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
        env.insert(QStringLiteral("QUILLBOX_SYNC_PASSWORD"), password); // empty: none
        q.setProcessEnvironment(env);
        q.start(QStringLiteral(QUILLBOX_DB), QStringList{QStringLiteral("sync"), file} + arguments);
        if (p || !q.waitForFinished(120000))
            return {};
        return {q.exitCode(), q.readAllStandardOutput(), q.readAllStandardError()};
    }
    QStringList first(const QString& path = QStringLiteral("/")) {
        return {"--url", server->url(path).toString(), "--user", RadicaleServer::user};
    }
    // Runs SQL on the file; the first column of the last row it gives.
    QByteArray sql(const QString& statements) {
        sqlite3* db = nullptr;
        QByteArray last;
        sqlite3_open(QFile::encodeName(file).constData(), &db);
        const auto keep = [](void* to, int, char** values, char**) {
            *static_cast<QByteArray*>(to) = values[0];
            return 0;
        };
        const int rc = sqlite3_exec(db, statements.toUtf8().constData(), keep, &last, nullptr);
        sqlite3_close(db);
        return rc == SQLITE_OK ? last : "failed";
    }
    int cardsIn(const QString& book) {
        return int(server->request("GET", book).body.count("BEGIN:VCARD"));
    }
    QByteArray kept() {
        QFile f(config + QStringLiteral("/quillbox/sync-accounts.json"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QString account(const char* key) {
        return QJsonDocument::fromJson(kept()).object().value(file)[QLatin1String(key)].toString();
    }

private slots:
    void init() {
        server.emplace();
        home.emplace();
        config = home->filePath(QStringLiteral("config"));
        file = QDir(home->path()).canonicalPath() + QStringLiteral("/senha.scc");
        QCOMPARE(server->makeAddressBook(QStringLiteral("contacts"), QStringLiteral("C")), 201);
        QCOMPARE(
            QProcess::execute(QStringLiteral(QUILLBOX_DB), {"create", file, "--contacts", "30"}),
            0);
        QCOMPARE(sql("INSERT INTO Addresses (Name, email) VALUES ('Zed Quietly', 'z@q')"), "");
    }

    void fileChoosesNothing_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<bool>("give"); // --url and --user of the user's Radicale
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("said"); // each part, apart at '|'
        const QString former = QStringLiteral(
            "CREATE TABLE SyncAccount (Url TEXT, User TEXT, PasswordCommand TEXT, AddressBook "
            "TEXT, SyncToken TEXT); INSERT INTO SyncAccount VALUES ('http://127.0.0.1:DECOY/', "
            "'mallory', 'sh -c \"touch MARKER\"', '/mallory/book/', ''); CREATE TABLE "
            "SyncCards (Href TEXT PRIMARY KEY, Number INTEGER NOT NULL, ETag BLOB, Name TEXT, "
            "Email TEXT, Phone TEXT, Address TEXT, Card BLOB); INSERT INTO SyncCards SELECT "
            "'/alice/contacts/gone.vcf', Number, '\"e\"', Name, email, Phone, Address, '' "
            "FROM Addresses LIMIT 1;");
        QTest::newRow("former settings")
            << former << false << "secret" << 6
            << "senha.scc' has no sync account of yours yet. An older version kept in the file "
               "the server http://127.0.0.1:|/ and the user mallory; settings kept in a file are "
               "not used, nor the command it names. Set the account up once with:\n  "
               "quillbox-db sync '|senha.scc' --url URL --user NAME --password-command CMD";
        QTest::newRow("former settings, no password") << former << true << "" << 6 << "no password";
        QTest::newRow("former settings, an account") << former << true << "secret" << 0 << "";
    }

    // Nothing the file holds runs or is contacted: not its command, not its server.
    void fileChoosesNothing() {
        QFETCH(QString, setup);
        QFETCH(bool, give);
        QFETCH(QString, password);
        QFETCH(int, status);
        QFETCH(QString, said);
        QTcpServer decoy;
        QVERIFY(decoy.listen(QHostAddress::LocalHost));
        const QString marker = home->filePath(QStringLiteral("marker"));
        QCOMPARE(sql(setup.replace("DECOY", QString::number(decoy.serverPort()))
                         .replace("MARKER", marker)),
                 "");
        const Run r = tool(give ? first() : QStringList(), password);
        QCOMPARE(r.status, status);
        for (const QString& part : said.split(u'|'))
            QVERIFY2(r.err.contains(part), qPrintable(r.err));
        QVERIFY(!QFile::exists(marker) && !decoy.waitForNewConnection(0) &&
                !r.err.contains("touch"));
        QCOMPARE(cardsIn("/alice/contacts/"), status == 0 ? 31 : 0);
    }

    void statuses_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("never"); // shown in no output
        QTcpServer closed;
        closed.listen(QHostAddress::LocalHost);
        const QString gone = QStringLiteral("http://127.0.0.1:%1/").arg(closed.serverPort());
        QTest::newRow("out of reach")
            << QStringList{"--url", gone, "--user", "alice"} << "secret" << 4 << "";
        QTest::newRow("password refused") << QStringList() << "wrong" << 6 << "";
        QTest::newRow("password in the url")
            << QStringList{"--url", "http://alice:hunter2@127.0.0.1:1/", "--user", "alice"}
            << "secret" << 2 << "hunter2";
        QTest::newRow("unclosed quote")
            << QStringList{"--password-command", "printf 'x"} << "" << 2 << "";
        QTest::newRow("quoted command") // split as a shell would, and run without one
            << QStringList{"--password-command", "printf '%s\\n' s\\ec\"r\"'et'"} << "" << 0 << "";
        QTest::newRow("quiet") << QStringList{"--quiet"} << "secret" << 0 << "Zed Quietly";
    }

    void statuses() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, password);
        QFETCH(int, status);
        QFETCH(QString, never);
        if (!arguments.contains("--url"))
            arguments << first();
        const Run r = tool(arguments, password);
        QVERIFY2(r.status == status, qPrintable(r.out + r.err));
        QVERIFY(never.isEmpty() || !(r.out + r.err + kept()).contains(never));
    }

    // A file sent by someone who syncs with the same book is the sender's state, not the
    // user's: matched afresh, a card gone from the server since is not deleted here.
    void stateOfAnotherAccount() {
        QCOMPARE(tool(first()).status, 0);
        const QString href = sql("SELECT Href FROM SyncCards LIMIT 1");
        QCOMPARE(server->request("DELETE", href).status / 100, 2);
        QVERIFY(QFile::rename(file, file + ".sent") && QFile::copy(file + ".sent", file));
        QVERIFY(QFile::remove(config + "/quillbox/sync-accounts.json"));
        QCOMPARE(tool(first()).status, 0);
        QCOMPARE(cardsIn("/alice/contacts/"), 31);
    }

    // A sync while another runs says so; two at once never upload a contact twice.
    void oneSyncAtATime() {
        if (const sync::SyncLock held(sync::Accounts(config + "/quillbox"), file); held.held())
            QCOMPARE(tool(first()).status, 5);
        QProcess a, b;
        tool(first(), RadicaleServer::password, &a);
        tool(first(), RadicaleServer::password, &b);
        QVERIFY(a.waitForFinished(120000) && b.waitForFinished(120000));
        QVERIFY(QList<int>({0, 5}).contains(a.exitCode()) && QList({0, 5}).contains(b.exitCode()));
        QVERIFY(a.exitCode() + b.exitCode() <= 5); // at least one synced
        QCOMPARE(cardsIn("/alice/contacts/"), 31);
    }

    // --url naming another book switches to it; --ca stays with the account, in a file of the
    // user's own.
    void accountChanges() {
        QCOMPARE(server->makeAddressBook(QStringLiteral("work"), QStringLiteral("W")), 201);
        const QString ca = home->filePath(QStringLiteral("ca.pem"));
        QFile pem(ca);
        QVERIFY(pem.open(QIODevice::WriteOnly) &&
                pem.write(QSslConfiguration::systemCaCertificates().value(0).toPem()) > 0);
        pem.close();
        QCOMPARE(tool(first("/alice/contacts/") + QStringList{"--ca", ca}).status, 0);
        QCOMPARE(account("ca"), ca);
        QCOMPARE(QFileInfo(config + "/quillbox").permissions().toInt() & 0x00ff, 0);
        QCOMPARE(QFileInfo(config + "/quillbox/sync-accounts.json").permissions().toInt() & 0x00ff,
                 0);
        const Run r = tool(first("/alice/work/"));
        QVERIFY2(r.status == 0 && r.out.contains("the address book is now /alice/work/"),
                 qPrintable(r.out + r.err));
        QCOMPARE(cardsIn("/alice/work/"), 31);
        const Run again = tool({});
        QVERIFY2(again.status == 0 && !again.out.contains("the address book is now"),
                 qPrintable(again.out + again.err));
        QCOMPARE(account("addressBook"), "/alice/work/");
        QCOMPARE(account("ca"), ca);
    }
};

QTEST_GUILESS_MAIN(tst_SyncAccount)
#include "tst_syncaccount.moc"
