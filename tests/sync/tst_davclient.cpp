// The CardDAV client against server doubles that answer as a hostile server would: hrefs that
// lead elsewhere, control characters, redirects, answers without end or nearly without. A
// second double stands for any other host; no request may reach it, nor leave the book.

#include "support/ServerDouble.h"

#include "errors/UserError.h"
#include "sync/CardDavClient.h"
#include "sync/Href.h"

#include <QtTest>

using namespace quillbox::sync;
using quillbox::UserError;

namespace {

// Each of `hrefs` as a card with `etag` and its text, and as a principal; `etag` is the token.
QByteArray multistatus(const QStringList& hrefs, const QString& etag) {
    QString out = "<d:multistatus xmlns:d='DAV:' xmlns:c='urn:ietf:params:xml:ns:carddav'>";
    for (const QString& h : hrefs)
        out += QString("<d:response><d:href>%1</d:href><d:propstat><d:prop><d:getetag>%2"
                       "</d:getetag><c:address-data>x</c:address-data><d:current-user-principal>"
                       "<d:href>%1</d:href></d:current-user-principal></d:prop></d:propstat>"
                       "</d:response>")
                   .arg(h, etag);
    return (out + "<d:sync-token>" + etag + "</d:sync-token></d:multistatus>").toUtf8();
}

} // namespace

class tst_DavClient : public QObject {
    Q_OBJECT

    ServerDouble server, other;

    QString fill(QString text) {
        return text.replace("OTHER", QString::number(other.url().port()))
            .replace("PORT", QString::number(server.url().port()));
    }

private slots:
    void init() { server.got.clear(); }

    void hostile_data() {
        QTest::addColumn<QString>("call");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("hrefs");  // in the answer, the Location, or the stored href
        QTest::addColumn<QString>("etag");   // in the answer, or the stored one
        QTest::addColumn<QString>("result"); // the hrefs listed, or the error's kind and text
        QTest::addColumn<int>("trickleMs");  // an answer without end, so often a byte
        const auto row = [](const char* name, const char* call, const char* hrefs,
                            const char* result, const char* etag = "1", int status = 207,
                            int trickleMs = -1) {
            QTest::newRow(name) << call << status << hrefs << etag << result << trickleMs;
        };
        const char* nonsense = "0 makes no sense";
        row("discovery: //host", "discover", "//127.0.0.1:OTHER/p/", nonsense);
        row("discovery: ..", "discover", "/dav/../p/", nonsense);
        row("listing: //host", "changes", "//127.0.0.1:OTHER/book/a.vcf", nonsense);
        row("listing: ..", "changes", "/book/../x/a.vcf", nonsense);
        row("listing: %2e%2e", "changes", "/book/%2e%2E/x/a.vcf", nonsense);
        row("listing: ..%2F", "changes", "/book/..%2Fx/a.vcf", nonsense);
        row("listing: other scheme", "changes", "https://127.0.0.1:PORT/book/a.vcf", nonsense);
        row("listing: other port", "changes", "http://127.0.0.1:OTHER/book/a.vcf", nonsense);
        row("listing: outside the book", "changes", "/x/a.vcf", nonsense);
        row("listing: CR LF in the token", "changes", "a", "0 token holds control", "1&#13;&#10;X");
        row("listing: relative", "changes", "A%3AB.vcf", "/book/A%3AB.vcf+text");
        row("listing: a set", "changes", "/book/a.vcf a.vcf /book/%61.vcf /book/ /book /book/sub/",
            "/book/a.vcf+text");
        row("multiget: %2E.", "fetch", "/book/%2E./x/a.vcf", nonsense);
        row("multiget: CR LF in a getetag", "fetch", "a.vcf", "0 ETag holds control", "1\r\nX");
        row("multiget: a set", "fetch", "a.vcf http://127.0.0.1:PORT/book/a.vcf b.vcf",
            "/book/a.vcf");
        row("stored href: ..", "get", "/book/../x/a.vcf", "0 is refused");
        row("stored href: //host", "get", "//127.0.0.1:OTHER/book/a.vcf", "0 is refused");
        row("stored href: the book", "remove", "/book/", "0 is refused");
        row("stored ETag: CR LF", "remove", "/book/a.vcf", "0 would hold control", "1\r\nX");
        row("redirect: other port", "changes", "http://127.0.0.1:OTHER/book/",
            "2 give --url http://127.0.0.1:OTHER/book/", "", 307);
        row("redirect: out of the book", "changes", "/x/", nonsense, "", 307);
        row("busy", "changes", "", "1 with status 503", "", 503);
        row("password refused", "changes", "", "2 refused the user name or password", "", 401);
        row("no such book", "changes", "", "0 with status 404", "", 404);
        // Bounds: 64 KiB an answer, 0.4 s a request, 0.2 s of silence, 0.3 s the run ("run").
        row("endless", "changes", "a.vcf", "1 larger than 0.0625 MiB", "1", 207, 0);
        row("a byte every 50 ms", "changes", "a.vcf", "1 more than 0.4 s", "1", 207, 50);
        row("silent", "changes", "a.vcf", "1 was silent for 0.2 s", "1", 207, 9000);
        row("the run's deadline", "run", "a.vcf", "1 stopped after 0.3 s", "1", 207, 50);
    }

    // Hrefs are checked wherever they come from, and a request goes nowhere but the book; a
    // relative href is fetched where it resolves. No error shows the address's user name. A
    // server can neither hold a sync nor fill its memory: each bound stops it, TryLater.
    void hostile() {
        QFETCH(QString, call);
        QFETCH(int, status);
        QFETCH(QString, hrefs);
        QFETCH(QString, etag);
        QFETCH(QString, result);
        QFETCH(int, trickleMs);
        const QStringList listed = fill(hrefs).split(' ', Qt::SkipEmptyParts);
        server.answer = [&](const ServerDouble::Request& r) -> ServerDouble::Response {
            if (r.method == "GET")
                return {200, "x", "ETag: 1\r\n"};
            if (status != 207)
                return {status, {}, "Location: " + listed.value(0).toUtf8() + "\r\n"};
            return {207, multistatus(listed, etag), {}, trickleMs};
        };
        HttpClient http("me", "secret");
        http.maxAnswerBytes = 1 << 16;
        http.requestDeadlineMs = 400;
        http.idleTimeoutMs = 200;
        http.runDeadlineMs = call == "run" ? 300 : 9000;
        CardDavClient dav(http, QUrl(fill("http://me:secret@127.0.0.1:PORT/")));
        dav.chooseBook("/book/");
        QStringList out;
        try {
            if (call == "discover")
                for (const AddressBook& b : dav.findAddressBooks())
                    out << b.path;
            if (call == "changes" || call == "run")
                for (const CardRef& c : dav.changesSince("/book/", {}).changed) {
                    out << c.href + (c.data.isEmpty() ? "" : "+text");
                    QCOMPARE(dav.get(c.href).data, "x");
                    QCOMPARE(normalHref(server.got.last().path), c.href);
                }
            if (call == "fetch")
                for (const Card& c : dav.fetch("/book/", {"/book/a.vcf", "/book/%61.vcf"}))
                    out << c.href;
            if (call == "get")
                dav.get(listed.value(0));
            if (call == "remove")
                dav.remove(listed.value(0), etag.toUtf8());
        } catch (const UserError& e) {
            out << QString::number(int(e.kind())) + ' ' + e.message();
        }
        const QString joined = out.join(' ');
        QVERIFY2(!joined.contains("secret") && !joined.contains("me@"), qPrintable(joined));
        QVERIFY2(result.startsWith('/')
                     ? joined == result
                     : joined.startsWith(result.left(2)) && joined.contains(fill(result.mid(2))),
                 qPrintable(joined));
        QCOMPARE(other.got.size(), 0);
        for (const ServerDouble::Request& r : server.got)
            QVERIFY2(call == "discover" || normalHref(r.path).startsWith("/book/"), r.path);
    }

    // A listing too large with the cards' text is asked for without, a multiget in halves.
    void askedAgainSmaller() {
        server.answer = [](const ServerDouble::Request& r) -> ServerDouble::Response {
            const bool large = r.body.contains("sync-collection") ? r.body.contains("address-data")
                                                                  : r.body.count("href>") > 2;
            return {207, large ? "x" : multistatus({"a.vcf", "b.vcf"}, "1"), {}, large ? 0 : -1};
        };
        HttpClient http("me", "secret");
        http.maxAnswerBytes = 1 << 16;
        CardDavClient dav(http, server.url());
        QCOMPARE(dav.changesSince("/book/", {}).changed.size(), 2);
        QCOMPARE(dav.fetch("/book/", {"/book/b.vcf", "/book/a.vcf"}).size(), 2);
        QCOMPARE(server.got.size(), 2 + 3);
    }

    // A server without the sync report is asked for the ETag of every card, in a PROPFIND it
    // can read; the listing is then complete, with no token to ask with next time.
    void withoutTheSyncReport() {
        QStringList asked; // the fallback's properties, as namespace and name
        server.answer = [&](const ServerDouble::Request& r) -> ServerDouble::Response {
            if (r.method == "REPORT")
                return {405, {}, {}};
            QXmlStreamReader xml(r.body);
            while (!xml.atEnd())
                if (xml.readNext() == QXmlStreamReader::StartElement)
                    asked << xml.namespaceUri().toString() + ' ' + xml.name().toString();
            if (xml.hasError() || r.method != "PROPFIND" || r.headers.value("depth") != "1")
                return {400, {}, {}};
            return {207, multistatus({"/book/a.vcf", "/book/b.vcf"}, "7"), {}};
        };
        HttpClient http("me", "secret");
        CardDavClient dav(http, server.url());
        const Changes changes = dav.changesSince("/book/", "old-token");
        QCOMPARE(asked, QStringList({"DAV: propfind", "DAV: prop", "DAV: getetag",
                                     "DAV: resourcetype"}));
        QCOMPARE(changes.changed.size(), 2u);
        QVERIFY(changes.complete && changes.token.isEmpty() && changes.removed.isEmpty());
    }

    // More than a batch of cards comes from one query for the whole book, then multigets.
    void wholeBook() {
        QStringList hrefs{"/book/x.vcf"};
        for (int i = 0; i < 251; ++i)
            hrefs << QString("/book/%1.vcf").arg(i);
        server.answer = [&](const ServerDouble::Request& r) -> ServerDouble::Response {
            return {207, multistatus(r.body.contains("query") ? hrefs.mid(1) : hrefs, "1"), {}};
        };
        HttpClient http("me", "secret");
        QCOMPARE(CardDavClient(http, server.url()).fetch("/book/", hrefs).size(), 252);
        QCOMPARE(server.got.size(), 2); // the query, and a multiget of the card it left out
    }

    // The password over plain http to another host is told of, once.
    void warning() {
        const QStringList urls{"http://192.0.2.1/", "https://192.0.2.1/", "http://localhost:1/",
                               "http://127.8.0.1/", "http://[::1]/"};
        for (const QString& url : urls) {
            HttpClient http("me", "secret");
            QStringList said;
            http.warn = [&](const QString& line) { said << line; };
            http.beforeRequest = [](int) { throw 0; };
            for (int i = 0; i < 2; ++i)
                QVERIFY_THROWS_EXCEPTION(int, http.send("GET", QUrl(url)));
            QVERIFY2(said.size() == (url == urls[0] ? 1 : 0), qPrintable(url));
        }
    }
};

QTEST_GUILESS_MAIN(tst_DavClient)
#include "tst_davclient.moc"
