// The internet window with the real browser: the cover search loads its page from a server of
// the test's own on 127.0.0.1, and a file offered for download lands in the title's folder,
// which the cover search wrote to the per-user store.
#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <gtest/gtest.h>

#include "platform/desktop_services.h"
#include "platform/web_browser.h"
#include "support/fakes.h"
#include "ui/radio.h"
#include "logic/sites.h"
#include "logic/tabledefs.h"
#include "xbase/cp1252.h"

namespace {

// 43 bytes repeated 20 times gives 860 bytes; the download check compares the saved file with this
// whole array.
const QByteArray kPicture = QByteArray("not really a jpeg, but a file all the same\n").repeated(20);

// A tiny HTTP/1.0 server: "/" answers a page with a download link, "/cover.jpg" a file sent
// as an attachment, anything else 404. Remembers every request target.
class TinyServer : public QObject {
public:
    QTcpServer server;
    // Request targets in arrival order; the cover search test checks the first.
    QStringList targets;
    // The raw heads let a test read header fields such as Accept-Language with headerValue.
    QList<QByteArray> heads;  // every request's head, as sent

    // Listens on the loopback address, and each accepted socket is served on readyRead and deletes
    // itself once disconnected.
    bool start() {
        connect(&server, &QTcpServer::newConnection, this, [this] {
            // The loop drains every pending connection, since one newConnection signal may stand
            // for several.
            while (QTcpSocket* s = server.nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, this, [this, s] { serve(s); });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
        // Port 0 lets the system choose a free port, which origin() reads back.
        return server.listen(QHostAddress::LocalHost, 0);
    }
    QString origin() const { return QStringLiteral("127.0.0.1:%1").arg(server.serverPort()); }

private:
    // Bytes are gathered per socket until the blank line ending the head arrives, so a head split
    // over several reads is answered once, when complete; any request body is ignored.
    void serve(QTcpSocket* s) {
        QByteArray& buffer = pending_[s];
        buffer += s->readAll();
        if (!buffer.contains("\r\n\r\n")) return;
        // The request line "GET /x HTTP/1.1" splits on blanks into method, target and version;
        // value(1) gives an empty target on a malformed line, which falls through to the 404
        // answer.
        const QList<QByteArray> requestLine = buffer.left(buffer.indexOf("\r\n")).split(' ');
        heads << buffer.left(buffer.indexOf("\r\n\r\n"));
        pending_.remove(s);
        const QByteArray target = requestLine.value(1);
        targets << QString::fromLatin1(target);

        QByteArray head, body;
        // The cover search address arrives as "/?Module=...", and its page links to /cover.jpg
        // with the id the test clicks by script.
        if (target.startsWith("/?")) {
            body = "<html><body><h1>Cover</h1><a id=\"dl\" href=\"/cover.jpg\">Bild</a></body></html>";
            head = "HTTP/1.0 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n";
        } else if (target == "/cover.jpg") {
            body = kPicture;
            head =
                "HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\n"
                "Content-Disposition: attachment; filename=\"cover.jpg\"\r\n";
        } else {
            body = "nicht da";
            head = "HTTP/1.0 404 Not Found\r\nContent-Type: text/plain\r\n";
        }
        // Content-Length and Connection: close tell the browser where the body ends;
        // disconnectFromHost then closes the socket after the written data has gone out.
        head += "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n";
        s->write(head + body);
        s->disconnectFromHost();
    }
    QHash<QTcpSocket*, QByteArray> pending_;
};

TEST(RadioWebEngine, CoverSearchLoadsThePageAndTheDownloadLandsInTheTitlesFolder) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The browser's persistent profile goes to the test's own folders.
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath("data")));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(dir.filePath("cache")));

    TinyServer server;
    ASSERT_TRUE(server.start());
    // The real browser sends its cover search to this server, which lets the test see the exact
    // request target.
    sites::setOrigin(sites::Site::CoverSearch, {"http", server.origin()});

    // A folder with an umlaut and a blank exercises the Windows-1252 table text and the term's
    // spelling.
    const QString folder = dir.filePath("Musik/Schöne Lieder");
    ASSERT_TRUE(QDir().mkpath(folder));

    xbase::Engine tables;
    const std::vector<xbase::FieldDef> fields = {{qv::field::kName, 'C', 100, 0}, {qv::field::kPfad, 'C', 230, 0}};
    for (const char* name : {"liste", "playliste"})
        xbase::Engine::create(dir.filePath(QString(name) + ".DBF").toStdString(), fields);
    tables.use(dir.filePath("liste.DBF").toStdString(), qv::alias::kListe, 1);
    xbase::Table& playliste = tables.use(dir.filePath("playliste.DBF").toStdString(), qv::alias::kPlayliste, 2);
    playliste.append();
    playliste.putString(qv::field::kName, "lied.mp3");
    playliste.putString(qv::field::kPfad, cp1252::fromUtf8(folder.toStdString()));

    MainState state;
    state.abspielquelle = Abspielquelle::Playliste;
    qvtest::FakeServices fakes;
    qv::Services services = fakes.services(dir.path());
    auto store = std::make_shared<qv::SettingsStore>(dir.filePath("store.ini"));
    services.store = store;
    // The window gets the real browser, built on the same store the cover search writes, so a
    // download goes to the folder stored there.
    services.makeBrowser = [store](QWidget* parent) -> std::unique_ptr<qv::Browser> {
        return std::make_unique<qv::WebBrowser>(parent, store);
    };

    auto* w = new radio(tables, state, services);
    // The cast succeeds only if the window built its browser through the factory above.
    auto* browser = dynamic_cast<qv::WebBrowser*>(w->WebBrowser1);
    ASSERT_NE(browser, nullptr);
    QWebEngineView* view = browser->view();
    bool loaded = false, loadOk = false;
    // Loading is asynchronous, so the flags are set from loadFinished and polled by qWaitFor.
    QObject::connect(view, &QWebEngineView::loadFinished, [&](bool ok) {
        loaded = true;
        loadOk = ok;
    });

    w->OptionBarButton1->click();
    // The store is already written when click() returns, before the page has loaded.
    EXPECT_EQ(store->value(qv::kDownloadKeyPath, qv::kDownloadValueName), folder);

    ASSERT_TRUE(QTest::qWaitFor([&] { return loaded; }, 60000)) << "the page did not load";
    EXPECT_TRUE(loadOk);
    ASSERT_FALSE(server.targets.isEmpty());
    // "Schöne Lieder" arrives lowercased with ö spelled oe and the blank encoded as %20.
    EXPECT_EQ(server.targets.first(), "/?Module=ExtendedSearch&SearchString=schoene%20lieder");

    // Clicking the link by script fetches /cover.jpg, and the attachment answer saves it under the
    // title's folder.
    view->page()->runJavaScript("document.getElementById('dl').click();");
    const QString saved = folder + "/cover.jpg";
    auto content = [&] {
        QFile f(saved);
        // A missing or unreadable file gives an empty array, so the poll keeps waiting instead of
        // failing.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    // Comparing the whole content keeps a partly written file from passing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return content() == kPicture; }, 60000))
        << "no download in " << folder.toStdString() << "; requests: " << server.targets.join(", ").toStdString();

    delete w;
    sites::resetOrigins();
}

// The value of a header field in a request's head ("" when it has none).
QByteArray headerValue(const QByteArray& head, const QByteArray& field) {
    // Splitting on '\n' leaves a '\r' on each line, which trimmed() removes; names compare
    // case-insensitively and the first match wins, so "Accept-Language: de-DE,de;q=0.9\r" gives
    // "de-DE,de;q=0.9".
    for (const QByteArray& line : head.split('\n')) {
        const int colon = line.indexOf(':');
        // colon > 0 skips lines with no colon and lines that begin with one.
        if (colon > 0 && line.left(colon).trimmed().toLower() == field.toLower()) return line.mid(colon + 1).trimmed();
    }
    return {};
}

// The browser asks sites for German pages first, and its own pages (here the error page of
// an address nothing answers at) are German.
TEST(RadioWebEngine, AsksForGermanPagesAndShowsItsOwnPagesInGerman) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath("data")));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(dir.filePath("cache")));

    TinyServer server;
    ASSERT_TRUE(server.start());
    // Surfmusik's address is not "/?..." or "/cover.jpg", so the server answers 404, but the
    // recorded request head is all this test needs.
    sites::setOrigin(sites::Site::Surfmusik, {"http", server.origin()});
    QTcpServer closed;
    // Listening and closing again yields a loopback port nothing answers at, so the Liveradio load
    // fails and the browser shows its own error page.
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 nobody = closed.serverPort();
    closed.close();
    sites::setOrigin(sites::Site::Liveradio, {"http", QStringLiteral("127.0.0.1:%1").arg(nobody)});

    xbase::Engine tables;
    MainState state;
    qvtest::FakeServices fakes;
    qv::Services services = fakes.services(dir.path());
    auto store = std::make_shared<qv::SettingsStore>(dir.filePath("store.ini"));
    services.store = store;
    services.makeBrowser = [store](QWidget* parent) -> std::unique_ptr<qv::Browser> {
        return std::make_unique<qv::WebBrowser>(parent, store);
    };
    auto* w = new radio(tables, state, services);
    QWebEngineView* view = dynamic_cast<qv::WebBrowser*>(w->WebBrowser1)->view();
    int finished = 0;
    // Loads are counted, so the second wait passes only on the error page's load and not on the
    // first page's.
    QObject::connect(view, &QWebEngineView::loadFinished, [&](bool) { ++finished; });

    w->OptionBarButton2->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished == 1; }, 60000)) << "the page did not load";
    ASSERT_FALSE(server.heads.isEmpty());
    const QByteArray language = headerValue(server.heads.first(), "Accept-Language");
    EXPECT_TRUE(language.startsWith("de")) << language.toStdString();

    w->OptionBarButton3->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished == 2; }, 60000)) << "the error page did not come";
    QString text;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // toPlainText answers through a callback, so each poll asks again and waits 100 ms for
            // the text to arrive.
            view->page()->toPlainText([&](const QString& t) { text = t; });
            QTest::qWait(100);
            // The check looks for the German wording on the browser's own error page.
            return text.contains("nicht erreichbar");
        },
        60000))
        << text.toStdString();

    delete w;
    sites::resetOrigins();
}

}  // namespace
