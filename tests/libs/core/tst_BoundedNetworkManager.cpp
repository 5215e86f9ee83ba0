#include <core/panels/BoundedNetworkManager_p.h>
#include <core/services/DownloadLimits.h>
#include <core/panels/PanelBody_p.h>
#include <core/panels/PictureTurns_p.h>
#include <core/panels/PixelBudget_p.h>
#include <core/services/PictureBound.h>
#include <core/services/WebCachePaths_p.h>

#include <GifBytes.h>
#include <HostileBodies.h>
#include <HttpTestServer.h>
#include <ScopedEnvironment.h>
#include <TestBound.h>
#include <TestResources.h>
#include <WrittenPicture.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextCodec>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>

namespace {

bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// Gets address through manager and waits for the reply's end.
std::unique_ptr<QNetworkReply> fetched(QNetworkAccessManager &manager, const QString &address)
{
    std::unique_ptr<QNetworkReply> reply(manager.get(QNetworkRequest(QUrl(address))));
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    if (!reply->isFinished() && !TestBound::waitForSignal(finished))
        qWarning("%s", qPrintable(TestBound::gaveUp(QStringLiteral("the reply of ") + address)));
    return reply;
}

// Notes each event of the lowest priority posted to it, as the window notes the paints the
// engine asks for.
class PaintStandIn : public QObject
{
public:
    explicit PaintStandIn(QStringList *steps)
        : m_steps(steps)
    {
    }

    bool event(QEvent *event) override
    {
        if (event->type() != QEvent::User)
            return QObject::event(event);
        m_steps->append(QStringLiteral("painted"));
        return true;
    }

private:
    QStringList *m_steps;
};

// The headers by which the engine would keep a reply for a later load without asking.
const char *const kKeepingHeaders[] = {"Cache-Control", "Expires", "Last-Modified", "ETag"};

// What the engine reads of a reply besides its body and its type; without the headers by which
// it would keep it, when keeping is false.
QStringList metadata(QNetworkReply &reply, bool keeping = true)
{
    QStringList lines{reply.url().toString(), QString::number(reply.error())};
    for (const QNetworkRequest::Attribute attribute :
         {QNetworkRequest::HttpStatusCodeAttribute, QNetworkRequest::HttpReasonPhraseAttribute,
          QNetworkRequest::RedirectionTargetAttribute}) {
        lines.append(reply.attribute(attribute).toString());
    }
    for (const QNetworkReply::RawHeaderPair &header : reply.rawHeaderPairs()) {
        const auto named = [&header](const char *name) { return header.first.compare(name, Qt::CaseInsensitive) == 0; };
        if (named("Content-Type") || named("Content-Length"))
            continue;
        if (keeping || std::none_of(std::begin(kKeepingHeaders), std::end(kKeepingHeaders), named))
            lines.append(QString::fromLatin1(header.first + ": " + header.second));
    }
    return lines;
}

// A host that answers each request for a page only when the test lets it: the order in which
// replies end is the test's.
class GatedHost : public QObject
{
public:
    GatedHost()
    {
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
                    const QByteArray request = socket->peek(socket->bytesAvailable());
                    if (request.contains("\r\n\r\n") && !m_waiting.values().contains(socket))
                        m_waiting.insert(request.split(' ').value(1), socket);
                });
            }
        });
    }

    QUrl url(const QByteArray &path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(QString::fromLatin1(path)));
    }
    // How many requests for path wait.
    int waiting(const QByteArray &path) const { return m_waiting.count(path); }
    // Answers the requests for path that wait with body, of the content type.
    void answer(const QByteArray &path, const QByteArray &body, const QByteArray &contentType)
    {
        for (QTcpSocket *socket : m_waiting.values(path)) {
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: " + contentType + "\r\nContent-Length: "
                          + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
            socket->disconnectFromHost();
        }
        m_waiting.remove(path);
    }

private:
    QTcpServer m_server;
    QMultiHash<QByteArray, QTcpSocket *> m_waiting;
};

// The reply manager gives frame, which goes to url and whose page inherits the set of
// inheritsFrom's (null for none).
std::unique_ptr<QNetworkReply> framePage(BoundedNetworkManager &manager, QObject *frame, const QUrl &url,
                                         QObject *inheritsFrom)
{
    manager.frameGoesTo(frame, url, inheritsFrom, nullptr);
    QNetworkRequest request(url);
    request.setOriginatingObject(frame);
    return std::unique_ptr<QNetworkReply>(manager.get(request));
}

} // namespace

// What a web panel's engine may fetch: web addresses and the panel's own local content; every
// other address fails at once, whatever lies behind it.
class tst_BoundedNetworkManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void fetchesOnlyWebAddressesAndOwnContent_data();
    void fetchesOnlyWebAddressesAndOwnContent();
    void repliesKeepWhatTheRealOnesSay_data();
    void repliesKeepWhatTheRealOnesSay();
    void pictureOverTheBoundFailsAsRefused_data();
    void pictureOverTheBoundFailsAsRefused();
    void replyEndedAtItsBoundsGivesNoBody_data();
    void replyEndedAtItsBoundsGivesNoBody();
    void fileOverTheCapGivesNoBody();
    void fileIsReadAsTheTypeOfItsName_data();
    void fileIsReadAsTheTypeOfItsName();
    void picturesOfAPageShareItsPixels();
    void pagePixelsAreLoweredNeverRaisedByTheEnvironment_data();
    void pagePixelsAreLoweredNeverRaisedByTheEnvironment();
    void pictureAskedForAgainByItsPageIsFetchedOnce();
    void picturesComeToTheEngineInTurnsOfTheLoop_data();
    void picturesComeToTheEngineInTurnsOfTheLoop();
    void gifsReachTheEngineAsTheProgramCountedThem_data();
    void gifsReachTheEngineAsTheProgramCountedThem();
    void framesPageInheritsThePagesLastSet();

private:
    QString m_cacheFile;
    std::unique_ptr<QTemporaryDir> m_elsewhere;
    std::unique_ptr<HttpTestServer> m_server;
    QTcpServer m_ftp;
    int m_ftpConnections = 0;
};

void tst_BoundedNetworkManager::initTestCase()
{
    QVERIFY(TestResources::registerProgramResources());
    const QString folder = WebCachePaths::root() + QStringLiteral("0123456789abcdef0123456789abcdef");
    QVERIFY(QDir().mkpath(folder));
    m_cacheFile = folder + QStringLiteral("/page.html");
    QVERIFY(writeFile(m_cacheFile, "cached"));
    m_elsewhere = std::make_unique<QTemporaryDir>();
    QVERIFY(writeFile(m_elsewhere->filePath(QStringLiteral("secret.txt")), "secret"));
    // What a local user may place in the cache: links to a file and to a folder outside it.
    QFile::remove(folder + QStringLiteral("/link.html"));
    QFile::remove(folder + QStringLiteral("/linked"));
    QVERIFY(QFile::link(m_elsewhere->filePath(QStringLiteral("secret.txt")), folder + QStringLiteral("/link.html")));
    QVERIFY(QFile::link(m_elsewhere->path(), folder + QStringLiteral("/linked")));
    m_server = std::make_unique<HttpTestServer>();
    m_server->serve(QStringLiteral("/page.html"), "web");
    // Where an ftp address leads: a connection there would be the request made.
    QVERIFY(m_ftp.listen(QHostAddress::LocalHost));
    connect(&m_ftp, &QTcpServer::newConnection, this, [this] {
        ++m_ftpConnections;
        delete m_ftp.nextPendingConnection();
    });
}

void tst_BoundedNetworkManager::fetchesOnlyWebAddressesAndOwnContent_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QByteArray>("body"); // empty: refused

    const QString cacheRoot = QDir::cleanPath(WebCachePaths::root());
    const QString secret = m_elsewhere->filePath(QStringLiteral("secret.txt"));
    QTest::newRow("web page") << m_server->url(QStringLiteral("/page.html")) << QByteArray("web");
    QTest::newRow("program resource") << "qrc:/nopage.htm" << QByteArray("<html>");
    QTest::newRow("file in the web cache") << QUrl::fromLocalFile(m_cacheFile).toString() << QByteArray("cached");
    QTest::newRow("file elsewhere") << QUrl::fromLocalFile(secret).toString() << QByteArray();
    QTest::newRow("file climbing out of the web cache")
        << QUrl::fromLocalFile(cacheRoot + QStringLiteral("/..").repeated(cacheRoot.count(QLatin1Char('/'))) + secret)
               .toString()
        << QByteArray();
    // A missing file would fail too, but not as refused.
    QTest::newRow("file in a folder named like the web cache")
        << QUrl::fromLocalFile(cacheRoot + QStringLiteral("-old/page.html")).toString() << QByteArray();
    QTest::newRow("link in the web cache to a file elsewhere")
        << QUrl::fromLocalFile(QFileInfo(m_cacheFile).path() + QStringLiteral("/link.html")).toString() << QByteArray();
    QTest::newRow("file in a linked folder elsewhere")
        << QUrl::fromLocalFile(QFileInfo(m_cacheFile).path() + QStringLiteral("/linked/secret.txt")).toString()
        << QByteArray();
    QTest::newRow("ftp") << QStringLiteral("ftp://127.0.0.1:%1/page.html").arg(m_ftp.serverPort()) << QByteArray();
    QTest::newRow("data") << "data:text/plain,taken" << QByteArray();
}

void tst_BoundedNetworkManager::fetchesOnlyWebAddressesAndOwnContent()
{
    QFETCH(QString, address);
    QFETCH(QByteArray, body);

    BoundedNetworkManager manager(1024 * 1024, 20000);
    const std::unique_ptr<QNetworkReply> reply(manager.get(QNetworkRequest(QUrl(address))));
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    if (!reply->isFinished())
        KOV_WAIT_SIGNAL(finished);

    if (body.isEmpty()) {
        QCOMPARE(reply->error(), QNetworkReply::ProtocolUnknownError);
        QCOMPARE(reply->readAll(), QByteArray());
    } else {
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        // A page as the program wrote it.
        QVERIFY(reply->readAll().contains(body));
    }
    QCOMPARE(m_ftpConnections, 0);
}

void tst_BoundedNetworkManager::repliesKeepWhatTheRealOnesSay_data()
{
    QTest::addColumn<QString>("address");
    // What the engine gets of the body: a page as the program writes it.
    QTest::addColumn<QByteArray>("written");

    m_server->serveStatus(QStringLiteral("/gone.html"), 404, "<p>gone</p>", {"X-Reason: test"});
    m_server->serveStatus(QStringLiteral("/moved.html"), 302, "moved", {"Location: /page.html"});
    m_server->serve(QStringLiteral("/style.css"), "a { color: red; }", "text/css; charset=gbk");
    m_server->serveStatus(QStringLiteral("/kept.css"), 200, "a { color: blue; }",
                          {"Content-Type: text/css", "Cache-Control: max-age=3600", "Expires: Thu, 01 Dec 2050 16:00:00 GMT",
                           "Last-Modified: Thu, 01 Dec 2022 16:00:00 GMT", "ETag: \"a1\""});
    QTest::newRow("page") << m_server->url(QStringLiteral("/page.html"))
                          << QByteArray("<html><head></head><body>web</body></html>");
    QTest::newRow("style sheet") << m_server->url(QStringLiteral("/style.css")) << QByteArray("a { color: red; }");
    QTest::newRow("style sheet to be kept an hour") << m_server->url(QStringLiteral("/kept.css"))
                                                    << QByteArray("a { color: blue; }");
    QTest::newRow("missing page") << m_server->url(QStringLiteral("/gone.html"))
                                  << QByteArray("<html><head></head><body><p>gone</p></body></html>");
    QTest::newRow("redirect") << m_server->url(QStringLiteral("/moved.html")) << QByteArray("moved");
    QTest::newRow("refused connection") << HttpTestServer::refusedUrl(QStringLiteral("/page.html")) << QByteArray();
    QTest::newRow("file in the web cache") << QUrl::fromLocalFile(m_cacheFile).toString()
                                           << QByteArray("<html><head></head><body>cached</body></html>");
    // The white space after the body's end, and the page's end, goes into the body.
    QFile empty(QStringLiteral(":/nopage.htm"));
    QVERIFY(empty.open(QIODevice::ReadOnly));
    QTest::newRow("program resource")
        << "qrc:/nopage.htm"
        << empty.readAll().replace("<html>\n<head>", "<html><head>").replace("</body>\n</html>\n", "\n\n</body></html>");
}

// Status, reason, headers, redirection target, address, error and body, as the real reply gives
// them, only later: all at once at its end. The engine gets no header by which it would keep the
// reply: each load of a page asks for all of it again, and its pictures count in its pixels.
void tst_BoundedNetworkManager::repliesKeepWhatTheRealOnesSay()
{
    QFETCH(QString, address);
    QFETCH(QByteArray, written);

    QNetworkAccessManager plain;
    BoundedNetworkManager bounded(1024 * 1024, 20000);
    const std::unique_ptr<QNetworkReply> real = fetched(plain, address);
    const std::unique_ptr<QNetworkReply> reply = fetched(bounded, address);
    QVERIFY(reply->isFinished());
    QCOMPARE(reply->readAll(), written);
    // The type the body check gives of the real one.
    PixelBudget page;
    const std::atomic_bool cancelled{false};
    const QByteArray realType = real->rawHeader("Content-Type").isEmpty() && real->url().isLocalFile()
                                    ? QByteArray("text/html") : real->rawHeader("Content-Type");
    const PanelBody::Checked checked = PanelBody::check(real->readAll(), realType, page, cancelled, 1024 * 1024);
    QVERIFY(checked.body);
    QCOMPARE(reply->rawHeader("Content-Type"), checked.contentType.isEmpty() ? real->rawHeader("Content-Type") : checked.contentType);
    // A file's reply says "200 OK" once its body has been read.
    QCOMPARE(metadata(*reply), metadata(*real, false));
    for (const char *header : kKeepingHeaders)
        QVERIFY2(!reply->hasRawHeader(header), header);
}

void tst_BoundedNetworkManager::pictureOverTheBoundFailsAsRefused_data()
{
    QTest::addColumn<bool>("cached");
    QTest::newRow("from the web") << false;
    QTest::newRow("from the web cache") << true;
}

// The engine learns neither the picture's size nor any byte of it.
void tst_BoundedNetworkManager::pictureOverTheBoundFailsAsRefused()
{
    QFETCH(bool, cached);

    const QByteArray bomb = HostileBodies::pictureBomb(4097);
    QString address = m_server->url(QStringLiteral("/bomb.png"));
    m_server->serve(QStringLiteral("/bomb.png"), bomb, "image/png");
    if (cached) {
        const QString file = QFileInfo(m_cacheFile).path() + QStringLiteral("/bomb.png");
        QVERIFY(writeFile(file, bomb));
        address = QUrl::fromLocalFile(file).toString();
    }
    BoundedNetworkManager manager(8 * 1024 * 1024, 20000);
    const std::unique_ptr<QNetworkReply> reply = fetched(manager, address);
    QCOMPARE(reply->error(), QNetworkReply::ContentAccessDenied);
    QVERIFY(!reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid());
    QVERIFY(reply->rawHeaderPairs().isEmpty());
    QCOMPARE(reply->readAll(), QByteArray());
}

void tst_BoundedNetworkManager::replyEndedAtItsBoundsGivesNoBody_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("deadlineMs");

    // Text, which the body check would let through whole.
    m_server->serveEndless(QStringLiteral("/endless.html"), 0, "text/html");
    m_server->serveEndless(QStringLiteral("/trickled.html"), 50, "text/html");
    m_server->serveStall(QStringLiteral("/stalled.html"), "<p>part of a page");
    QTest::newRow("past the cap") << "/endless.html" << TestBound::pastTheBoundMs();
    QTest::newRow("at the deadline, still arriving") << "/trickled.html" << 500;
    QTest::newRow("at the deadline, stalled") << "/stalled.html" << 500;
}

// What arrived of a reply cut off at its cap or deadline is no page: the engine gets the end
// of the load, none of its bytes.
void tst_BoundedNetworkManager::replyEndedAtItsBoundsGivesNoBody()
{
    QFETCH(QString, path);
    QFETCH(int, deadlineMs);

    BoundedNetworkManager manager(64 * 1024, deadlineMs);
    const std::unique_ptr<QNetworkReply> reply = fetched(manager, m_server->url(path));
    QVERIFY(reply->isFinished());
    QCOMPARE(reply->error(), QNetworkReply::OperationCanceledError);
    QCOMPARE(reply->bytesAvailable(), qint64(0));
    QCOMPARE(reply->readAll(), QByteArray());
}

// A file of the web cache arrives whole at once, its length declared: only the check of the
// body's length at its end keeps one over the cap from the engine.
void tst_BoundedNetworkManager::fileOverTheCapGivesNoBody()
{
    const QString file = QFileInfo(m_cacheFile).path() + QStringLiteral("/over.html");
    QVERIFY(writeFile(file, QByteArray(64 * 1024 + 1, 'x')));
    BoundedNetworkManager manager(64 * 1024, 20000);
    const std::unique_ptr<QNetworkReply> reply = fetched(manager, QUrl::fromLocalFile(file).toString());
    QCOMPARE(reply->error(), QNetworkReply::OperationCanceledError);
    QCOMPARE(reply->readAll(), QByteArray());
}

void tst_BoundedNetworkManager::fileIsReadAsTheTypeOfItsName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("type"); // of what reaches the engine; empty when refused

    QTest::newRow("html") << "page.html" << QByteArray("text/html; charset=utf-8");
    QTest::newRow("htm") << "page.HTM" << QByteArray("text/html; charset=utf-8");
    // Not well formed as XML.
    QTest::newRow("xhtml") << "page.xhtml" << QByteArray();
    // After a byte-order mark no sniffer finds HTML: plain text, named so.
    QTest::newRow("unknown extension") << "page.kovx" << QByteArray("text/plain");
    QTest::newRow("no extension") << "page" << QByteArray("text/plain");
    // A page archive, which the engine unpacks: its parts may be encoded.
    QTest::newRow("mht") << "page.mht" << QByteArray();
    QTest::newRow("mhtml") << "page.mhtml" << QByteArray();
}

// A file's reply names no type; the engine gives it the one its name's extension gives, and the
// panel reads the file as the engine would: a page as HTML, which the program writes anew.
void tst_BoundedNetworkManager::fileIsReadAsTheTypeOfItsName()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, type);

    const QByteArray page = "\xef\xbb\xbf<html><body><script>if (a<b) {}</script><p>x</body></html>";
    const QString file = QFileInfo(m_cacheFile).path() + QLatin1Char('/') + name;
    QVERIFY(writeFile(file, page));
    BoundedNetworkManager manager(1024 * 1024, 20000);
    const std::unique_ptr<QNetworkReply> reply = fetched(manager, QUrl::fromLocalFile(file).toString());
    QCOMPARE(reply->error(), type.isEmpty() ? QNetworkReply::ContentAccessDenied : QNetworkReply::NoError);
    QCOMPARE(reply->rawHeader("Content-Type"), type);
    const QByteArray body = reply->readAll();
    if (type.startsWith("text/html"))
        QCOMPARE(body, QByteArray("<html><head></head><body><script></script><p>x</p></body></html>"));
    else
        QCOMPARE(body, type.isEmpty() ? QByteArray() : page);
}

// Two pictures that take half a page's pixels each take them all; a third is refused until the
// next page begins. A reply takes from the page it was asked for, whenever it ends: the first page
// still shows its two (the engine holds their replies). Each comes as the program wrote it. The
// page's pixels are lowered to those of two pictures of 1,024 x 1,024 (two at the bound, each
// decoded and shown: the banners of bench_core_PanelPages).
void tst_BoundedNetworkManager::picturesOfAPageShareItsPixels()
{
    const int half = 1024;
    const ScopedEnvironment lowered(PictureBound::PagePixelsVariable, QByteArray::number(2 * qint64(half) * half));
    const QByteArray picture = HostileBodies::pictureBomb(half);
    const QByteArray small = HostileBodies::pictureBomb(16);
    for (const QString &name : {"a", "b"})
        m_server->serve(QStringLiteral("/page/%1.png").arg(name), picture, "image/png");
    for (const QString &name : {"c", "d", "e"})
        m_server->serve(QStringLiteral("/page/%1.png").arg(name), small, "image/png");
    const auto address = [this](const char *name) { return m_server->url(QStringLiteral("/page/%1.png").arg(name)); };
    const QSize side(half, half);
    BoundedNetworkManager manager(8 * 1024 * 1024, 20000);

    const std::unique_ptr<QNetworkReply> first = fetched(manager, address("a"));
    const std::unique_ptr<QNetworkReply> second = fetched(manager, address("b"));
    QCOMPARE(manager.pixelsLeft(), qint64(0));
    QCOMPARE(WrittenPicture::read(first->readAll()).size, side);
    QCOMPARE(WrittenPicture::read(second->readAll()).size, side);
    const std::unique_ptr<QNetworkReply> third = fetched(manager, address("c"));
    QCOMPARE(third->error(), QNetworkReply::ContentAccessDenied);
    QCOMPARE(third->readAll(), QByteArray());

    // Asked for by the first page, ended in the next.
    const std::unique_ptr<QNetworkReply> late(manager.get(QNetworkRequest(QUrl(address("d")))));
    manager.startPage();
    QSignalSpy finished(late.get(), &QNetworkReply::finished);
    KOV_WAIT_SIGNAL(finished);
    QCOMPARE(late->error(), QNetworkReply::ContentAccessDenied);
    QCOMPARE(WrittenPicture::read(fetched(manager, address("e"))->readAll()).size, QSize(16, 16));
}

void tst_BoundedNetworkManager::pagePixelsAreLoweredNeverRaisedByTheEnvironment_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<qint64>("pixels");
    QTest::newRow("lowered") << QByteArray("1000") << qint64(1000);
    QTest::newRow("raised") << QByteArray::number(2 * PictureBound::PagePixels) << PictureBound::PagePixels;
    QTest::newRow("not a number") << QByteArray("many") << PictureBound::PagePixels;
}

// Tests lower a page's pixels (PictureBound::PagePixelsVariable), read as each page begins; no
// value gives a page more.
void tst_BoundedNetworkManager::pagePixelsAreLoweredNeverRaisedByTheEnvironment()
{
    QFETCH(QByteArray, value);
    QFETCH(qint64, pixels);

    BoundedNetworkManager manager(8 * 1024 * 1024, 20000);
    const ScopedEnvironment set(PictureBound::PagePixelsVariable, value);
    QCOMPARE(manager.pixelsLeft(), PictureBound::PagePixels);
    manager.startPage();
    QCOMPARE(manager.pixelsLeft(), pixels);
}

// A page that asks for one address again, while its fetch runs or after it ended, gets the
// same picture without another request: the host is asked once and the picture decoded once.
void tst_BoundedNetworkManager::pictureAskedForAgainByItsPageIsFetchedOnce()
{
    const QString path = QStringLiteral("/page/again.png");
    m_server->serve(path, HostileBodies::pictureBomb(256), "image/png");
    const QUrl address(m_server->url(path));
    BoundedNetworkManager manager(8 * 1024 * 1024, 20000);

    const std::unique_ptr<QNetworkReply> first(manager.get(QNetworkRequest(address)));
    const std::unique_ptr<QNetworkReply> meanwhile(manager.get(QNetworkRequest(address)));
    for (QNetworkReply *reply : {first.get(), meanwhile.get()}) {
        QSignalSpy finished(reply, &QNetworkReply::finished);
        if (!reply->isFinished())
            KOV_WAIT_SIGNAL(finished);
    }
    const std::unique_ptr<QNetworkReply> after = fetched(manager, address.toString());
    const QByteArray picture = first->readAll();
    QCOMPARE(WrittenPicture::read(picture).size, QSize(256, 256));
    QCOMPARE(meanwhile->readAll(), picture);
    QCOMPARE(after->readAll(), picture);
    QCOMPARE(m_server->requests().count(path), 1);
}

void tst_BoundedNetworkManager::picturesComeToTheEngineInTurnsOfTheLoop_data()
{
    QTest::addColumn<int>("side");
    QTest::addColumn<QStringList>("steps");
    // The smallest square of which two pass a turn's pixels (one at the bound takes a turn).
    int over = int(std::sqrt(double(PictureTurns::TurnPixels) / 2));
    while (2 * qint64(over) * over <= PictureTurns::TurnPixels)
        ++over;
    QTest::newRow("two pictures past a turn, one a turn") << over << QStringList{"first", "painted", "again"};
    QTest::newRow("small pictures, in one turn") << 256 << QStringList{"first", "again", "painted"};
}

// The engine decodes a picture in the window's first paint after it took it: pictures whose
// pixels together pass a turn's come each in a turn of the window's loop of its own, after the
// paint that the engine asked for as it took the one before (posted at the lowest priority, as
// Qt posts a widget's update), so that no paint decodes them together; small pictures come
// together. Two replies of one
// fetch, answered at once.
void tst_BoundedNetworkManager::picturesComeToTheEngineInTurnsOfTheLoop()
{
    QFETCH(int, side);
    QFETCH(QStringList, steps);

    const QString path = QStringLiteral("/page/turn-%1.png").arg(side);
    m_server->serve(path, HostileBodies::pictureBomb(side), "image/png");
    const QUrl address(m_server->url(path));
    BoundedNetworkManager manager(8 * 1024 * 1024, 20000);
    QStringList seen;
    PaintStandIn window(&seen);
    const std::unique_ptr<QNetworkReply> first(manager.get(QNetworkRequest(address)));
    const std::unique_ptr<QNetworkReply> again(manager.get(QNetworkRequest(address)));
    connect(first.get(), &QNetworkReply::finished, &window, [&] {
        seen << QStringLiteral("first");
        QCoreApplication::postEvent(&window, new QEvent(QEvent::User), Qt::LowEventPriority);
    });
    connect(again.get(), &QNetworkReply::finished, &window, [&] { seen << QStringLiteral("again"); });

    KOV_TRY_COMPARE(seen.size(), 3);
    QCOMPARE(seen, steps);
    const int shown = std::min(side, PictureBound::ShownSide);
    QCOMPARE(WrittenPicture::read(again->readAll()).size, QSize(shown, shown));
}

void tst_BoundedNetworkManager::gifsReachTheEngineAsTheProgramCountedThem_data()
{
    QTest::addColumn<QByteArray>("gif");
    QTest::addColumn<int>("frames"); // as the program decodes them; 0: refused

    const QByteArray animation = GifBytes::animation(64, 3);
    QTest::newRow("animation") << animation << 3;
    QTest::newRow("animation without its trailer") << animation.chopped(1) << 3;
    for (const auto &blocks : GifBytes::hidingBlocks()) {
        // giflib reads a graphic control by its length and stops at the trailer's byte.
        const int frames = blocks.first.endsWith(QLatin1String("size 5")) ? 3 : 0;
        QTest::newRow(qPrintable(blocks.first)) << GifBytes::withBlocks(animation, blocks.second) << frames;
    }
}

// Whatever blocks a GIF holds, the engine gets no byte of it: a picture the program wrote,
// whose frames are those the program decoded and whose pixels are those taken from the page,
// or nothing.
void tst_BoundedNetworkManager::gifsReachTheEngineAsTheProgramCountedThem()
{
    QFETCH(QByteArray, gif);
    QFETCH(int, frames);

    const QString path = QStringLiteral("/gif/%1.gif").arg(QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-')));
    m_server->serve(path, gif, "image/gif");
    BoundedNetworkManager manager(8 * 1024 * 1024, 20000);
    const std::unique_ptr<QNetworkReply> reply = fetched(manager, m_server->url(path));
    const QByteArray body = reply->readAll();
    const qint64 counted = PictureBound::PagePixels - manager.pixelsLeft();
    if (frames == 0) {
        QCOMPARE(reply->error(), QNetworkReply::ContentAccessDenied);
        QCOMPARE(body, QByteArray());
        QCOMPARE(counted, qint64(0));
        return;
    }
    QCOMPARE(reply->error(), QNetworkReply::NoError);
    const WrittenPicture::Shape shape = WrittenPicture::read(body);
    QCOMPARE(shape.frames, frames);
    QCOMPARE(qint64(shape.size.width()) * shape.size.height() * shape.frames, counted);
}

// A frame's page that names no set is read in the set of its parent's page as it came, the one
// its parent frame shows last, whatever the order its pages came in; two frames asking for one
// address at once, under parents of different sets, each read it in their own.
void tst_BoundedNetworkManager::framesPageInheritsThePagesLastSet()
{
    GatedHost host;
    BoundedNetworkManager manager(DownloadLimits::webFileCap(), 60000);
    QObject parent;
    QObject other;
    QObject frame;
    QObject second;
    const QByteArray undeclared = QTextCodec::codecForName("GBK")->fromUnicode(QStringLiteral("<p>\u53f7\u7801</p>"));
    const auto typeOf = [](const std::unique_ptr<QNetworkReply> &reply) {
        QSignalSpy finished(reply.get(), &QNetworkReply::finished);
        if (!reply->isFinished() && !TestBound::waitForSignal(finished))
            return QByteArray("<unfinished>");
        return reply->rawHeader("Content-Type");
    };

    // The parent goes to a page of Big5 and, before it came, to one of GBK, which it shows.
    const std::unique_ptr<QNetworkReply> left = framePage(manager, &parent, host.url("/big5.html"), nullptr);
    KOV_TRY_COMPARE(host.waiting("/big5.html"), 1);
    const std::unique_ptr<QNetworkReply> shown = framePage(manager, &parent, host.url("/gbk.html"), nullptr);
    KOV_TRY_COMPARE(host.waiting("/gbk.html"), 1);
    host.answer("/gbk.html", "<p>x</p>", "text/html; charset=GBK");
    QCOMPARE(typeOf(shown), QByteArray("text/html; charset=GBK"));
    host.answer("/big5.html", "<p>x</p>", "text/html; charset=Big5");
    QCOMPARE(typeOf(left), QByteArray("text/html; charset=Big5"));
    const std::unique_ptr<QNetworkReply> otherPage = framePage(manager, &other, host.url("/other.html"), nullptr);
    KOV_TRY_COMPARE(host.waiting("/other.html"), 1);
    host.answer("/other.html", "<p>x</p>", "text/html; charset=Big5");
    QCOMPARE(typeOf(otherPage), QByteArray("text/html; charset=Big5"));

    const std::unique_ptr<QNetworkReply> inFrame = framePage(manager, &frame, host.url("/frame.html"), &parent);
    KOV_TRY_COMPARE(host.waiting("/frame.html"), 1);
    const std::unique_ptr<QNetworkReply> inSecond = framePage(manager, &second, host.url("/frame.html"), &other);
    host.answer("/frame.html", undeclared, "text/html");
    QCOMPARE(typeOf(inFrame), QByteArray("text/html; charset=GBK"));
    // The second's request, asked for apart, waits or was answered with the first.
    KOV_TRY_VERIFY(inSecond->isFinished() || host.waiting("/frame.html") == 1);
    host.answer("/frame.html", undeclared, "text/html");
    QCOMPARE(typeOf(inSecond), QByteArray("text/html; charset=Big5"));
}

QTEST_GUILESS_MAIN(tst_BoundedNetworkManager)
#include "tst_BoundedNetworkManager.moc"
