#include <core/panels/BoundedNetworkManager_p.h>
#include <core/services/PictureBound.h>
#include <core/widgets/PanelPage_p.h>

#include <HostileBodies.h>
#include <HttpTestServer.h>
#include <PictureBytes.h>
#include <ScopedEnvironment.h>
#include <TestBound.h>
#include <WrittenPicture.h>

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QWebElement>
#include <QWebFrame>
#include <QWebPage>
#include <QWebSettings>
#include <QtTest>

#include <memory>

namespace {

// What the engine asks for of frame's page at url: a picture or style sheet it names.
std::unique_ptr<QNetworkReply> ofFrame(BoundedNetworkManager &manager, QObject *frame, const QUrl &url)
{
    QNetworkRequest request(url);
    request.setOriginatingObject(frame);
    std::unique_ptr<QNetworkReply> reply(manager.get(request));
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    if (!reply->isFinished() && !TestBound::waitForSignal(finished))
        qWarning("%s", qPrintable(TestBound::gaveUp(QStringLiteral("the reply of ") + url.toString())));
    return reply;
}

// The reply manager gives frame, which goes to url, once it has ended.
std::unique_ptr<QNetworkReply> framePageEnded(BoundedNetworkManager &manager, QObject *frame, const QUrl &url)
{
    manager.frameGoesTo(frame, url, nullptr, nullptr);
    return ofFrame(manager, frame, url);
}

// The answers a frame's page may get after a page of a picture.
enum class Answer {
    NoContent,
    ResetContent,
    NextPage,
    Attachment,
    AttachmentNamedInCapitals,
    UnknownDisposition,
    ClosedConnection,
    RefusedConnection,
    EmptyServerError,
    EmptyNotFound,
    Binary,
    Pdf,
    Zip,
    PageOfADownloadsType,
    PageOfATypeOfNoKind,
    FramingDenied,
    FramingDeniedOnAnError,
    FramingOptionsThatDisagree,
    FramingOfTheSameOrigin,
    FramingOfTheSameOriginFromAnother,
    FramingOptionUnknown,
    EmptyPageArchive,
    RedirectsWithinTheEnginesLimit,
    RedirectsWithinTheEnginesLimitToNoContent,
    RedirectsPastTheEnginesLimit,
    RedirectToItself,
};

// Rows of every answer, and whether the engine keeps the page the frame showed for it: only for
// no content. For every other it shows what came or, in place of one that failed or that it does
// not show, its own error page.
void addAnswerRows()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("kept");

    QTest::newRow("no content") << int(Answer::NoContent) << true;
    QTest::newRow("reset content") << int(Answer::ResetContent) << true;
    QTest::newRow("the next page") << int(Answer::NextPage) << false;
    QTest::newRow("an attachment") << int(Answer::Attachment) << false;
    QTest::newRow("an attachment named in capitals") << int(Answer::AttachmentNamedInCapitals) << false;
    QTest::newRow("a disposition the engine does not know") << int(Answer::UnknownDisposition) << false;
    QTest::newRow("a host that closes the connection") << int(Answer::ClosedConnection) << false;
    QTest::newRow("a host that refuses the connection") << int(Answer::RefusedConnection) << false;
    QTest::newRow("a server error without a body") << int(Answer::EmptyServerError) << false;
    QTest::newRow("not found without a body") << int(Answer::EmptyNotFound) << false;
    QTest::newRow("binary of a download's type") << int(Answer::Binary) << false;
    QTest::newRow("pdf") << int(Answer::Pdf) << false;
    QTest::newRow("zip") << int(Answer::Zip) << false;
    QTest::newRow("a page of a download's type") << int(Answer::PageOfADownloadsType) << false;
    QTest::newRow("a page of a type of no kind") << int(Answer::PageOfATypeOfNoKind) << false;
}

// Has server give answer at path; the address it is asked for at.
QUrl serveAnswer(HttpTestServer &server, const QString &path, Answer answer)
{
    const QByteArray page = "<html><body><p>answer <a href='/a'>a</a></p></body></html>";
    const QByteArray binary = QByteArray("\x01\0\x02\0\xff", 5).repeated(100);
    switch (answer) {
    case Answer::NoContent:
        server.serveStatus(path, 204);
        break;
    case Answer::ResetContent:
        server.serveStatus(path, 205);
        break;
    case Answer::NextPage:
        server.serve(path, page, "text/html");
        break;
    case Answer::Attachment:
        server.serveStatus(path, 200, page, {"Content-Type: text/html", "Content-Disposition: attachment; filename=a.html"});
        break;
    case Answer::AttachmentNamedInCapitals:
        server.serveStatus(path, 200, page, {"Content-Type: text/html", "content-disposition: ATTACHMENT"});
        break;
    case Answer::UnknownDisposition:
        server.serveStatus(path, 200, page, {"Content-Type: text/html", "Content-Disposition: later; a=b"});
        break;
    case Answer::ClosedConnection:
        server.serveClosed(path);
        break;
    case Answer::RefusedConnection:
        return QUrl(HttpTestServer::refusedUrl(path));
    case Answer::EmptyServerError:
        server.serveStatus(path, 500, QByteArray(), {"Content-Type: text/html"});
        break;
    case Answer::EmptyNotFound:
        server.serveStatus(path, 404);
        break;
    case Answer::Binary:
        server.serve(path, binary, "application/octet-stream");
        break;
    case Answer::Pdf:
        server.serve(path, "%PDF-1.4\n" + binary, "application/pdf");
        break;
    case Answer::Zip:
        server.serve(path, "PK\x03\x04" + binary, "application/zip");
        break;
    case Answer::PageOfADownloadsType:
        server.serve(path, page, "application/octet-stream");
        break;
    case Answer::PageOfATypeOfNoKind:
        server.serve(path, page, "application/x-kov");
        break;
    case Answer::FramingDenied:
        server.serveStatus(path, 200, page, {"Content-Type: text/html", "X-Frame-Options: DENY"});
        break;
    case Answer::FramingDeniedOnAnError:
        server.serveStatus(path, 404, QByteArray(), {"x-frame-options: deny"});
        break;
    case Answer::FramingOptionsThatDisagree:
        server.serveStatus(path, 200, page, {"Content-Type: text/html", "X-Frame-Options: SAMEORIGIN, ALLOWALL"});
        break;
    case Answer::FramingOfTheSameOrigin:
        server.serveStatus(path, 200, page, {"Content-Type: text/html", "X-Frame-Options: SameOrigin,"});
        break;
    case Answer::FramingOfTheSameOriginFromAnother: {
        server.serveStatus(path, 200, page, {"Content-Type: text/html", "X-Frame-Options: SAMEORIGIN"});
        QUrl elsewhere(server.url(path));
        elsewhere.setHost(QStringLiteral("localhost"));
        return elsewhere;
    }
    case Answer::FramingOptionUnknown:
        server.serveStatus(path, 200, page, {"Content-Type: text/html", "X-Frame-Options: ALLOW-FROM http://127.0.0.1/"});
        break;
    case Answer::EmptyPageArchive:
        server.serve(path, QByteArray(), "multipart/related");
        break;
    case Answer::RedirectsWithinTheEnginesLimit:
    case Answer::RedirectsWithinTheEnginesLimitToNoContent:
    case Answer::RedirectsPastTheEnginesLimit: {
        // The engine follows nine redirects of a load, and ends it with its error page at the tenth.
        const int redirects = answer == Answer::RedirectsPastTheEnginesLimit ? 10 : 9;
        for (int hop = 0; hop < redirects; ++hop) {
            const QByteArray next = (path + QString::number(hop + 1)).toLatin1();
            server.serveStatus(hop == 0 ? path : path + QString::number(hop), 302, QByteArray(), {"Location: " + next});
        }
        const QString last = path + QString::number(redirects);
        if (answer == Answer::RedirectsWithinTheEnginesLimitToNoContent)
            server.serveStatus(last, 204);
        else
            server.serve(last, page, "text/html");
        break;
    }
    case Answer::RedirectToItself:
        server.serveStatus(path, 302, QByteArray(), {"Location: " + path.toLatin1()});
        break;
    }
    return QUrl(server.url(path));
}

// The paths of a row's pages, apart from every other row's.
QString rowPath(const char *name)
{
    return QStringLiteral("/%1/%2").arg(QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-')),
                                        QString::fromLatin1(name));
}

const QSize kViewport(480, 360);

// What page paints, its frames with it.
QImage paintOf(QWebPage &page)
{
    QImage image(kViewport, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    page.mainFrame()->render(&painter);
    return image;
}

// Loads url into frame and waits for the load's end.
bool loaded(QWebFrame *frame, const QUrl &url)
{
    QSignalSpy finished(frame, &QWebFrame::loadFinished);
    frame->load(url);
    const bool ended = !finished.isEmpty() || TestBound::waitForSignal(finished);
    // What the engine let go of the page it left.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return ended;
}

// The frame of a page of one frame that page loaded from server.
QWebFrame *onlyFrame(QWebPage &page, HttpTestServer &server)
{
    server.serve(QStringLiteral("/frame.html"), "<body style='margin:0'><iframe src='/blank.html' width=400 height=300></iframe>",
                 "text/html");
    server.serve(QStringLiteral("/blank.html"), "<p>blank", "text/html");
    page.settings()->setAttribute(QWebSettings::JavascriptEnabled, false);
    page.setViewportSize(kViewport);
    QSignalSpy finished(&page, &QWebPage::loadFinished);
    page.mainFrame()->load(QUrl(server.url(QStringLiteral("/frame.html"))));
    if (finished.isEmpty() && !TestBound::waitForSignal(finished))
        return nullptr;
    return page.mainFrame()->childFrames().value(0);
}

} // namespace

// The pixels of the pictures a panel's frames show: a page of a frame counts its pictures while
// it shows and gives them back as the engine shows something else in its place, the next page
// or its own error page; a picture that another frame's page shows stays, fetched once; a frame
// that goes through more pictures than a page's pixels hold shows each.
class tst_FramePictures : public QObject
{
    Q_OBJECT

private slots:
    void framesPageGivesBackItsPicturesAsTheNextShows();
    void framesPageGivesBackItsPicturesForEveryAnswerButNoContent_data() { addAnswerRows(); }
    void framesPageGivesBackItsPicturesForEveryAnswerButNoContent();
    void framesPageGivesBackItsPicturesAsTheEngineShowsSomethingElse_data() { addAnswerRows(); }
    void framesPageGivesBackItsPicturesAsTheEngineShowsSomethingElse();
    void framesPicturesStayCountedWhileTheEngineShowsThem_data();
    void framesPicturesStayCountedWhileTheEngineShowsThem();
    void redirectsAreCountedLoadByLoad();
    void pictureAnotherFramesPageShowsStaysFetchedOnce();
    void destroyedFrameGivesBackItsPictures();
    void frameThatRefreshesItselfShowsEachPicture();
    void pictureShownStaysCountedAsTheFrameThatFetchedItLeaves();

private:
    HttpTestServer m_server;
};

// A frame that goes from page to page, each with a picture of half a page's pixels, shows each
// of them: what a page of the frame took goes back once the next shows, and not before. A
// navigation that shows nothing in the page's place, a redirect whose target the panel's page
// refuses to go to, leaves the page the frame shows, its picture still counted. The page's
// pixels are lowered to two pictures of 1,024 x 1,024.
void tst_FramePictures::framesPageGivesBackItsPicturesAsTheNextShows()
{
    const int side = 1024;
    const qint64 half = qint64(side) * side;
    const ScopedEnvironment lowered(PictureBound::PagePixelsVariable, QByteArray::number(2 * half));
    const QByteArray picture = HostileBodies::pictureBomb(side);
    const auto address = [this](const QString &path) { return QUrl(m_server.url(path)); };
    BoundedNetworkManager manager(8 * 1024 * 1024, 60000);
    QObject frame;
    for (int page = 0; page < 5; ++page) {
        const QString name = QStringLiteral("/going/%1").arg(page);
        m_server.serve(name + QStringLiteral(".html"), "<img src=picture.png>", "text/html");
        m_server.serve(name + QStringLiteral(".png"), picture, "image/png");
        // The page before still shows until this one comes.
        QCOMPARE(manager.pixelsLeft(), 2 * half - (page == 0 ? 0 : half));
        QCOMPARE(framePageEnded(manager, &frame, address(name + QStringLiteral(".html")))->error(), QNetworkReply::NoError);
        KOV_TRY_COMPARE(manager.pixelsLeft(), 2 * half);
        QCOMPARE(WrittenPicture::read(ofFrame(manager, &frame, address(name + QStringLiteral(".png")))->readAll()).size,
                 QSize(side, side));
        QCOMPARE(manager.pixelsLeft(), half);
    }
    m_server.serveStatus(QStringLiteral("/going/away.html"), 302, QByteArray(), {"Location: data:text/html,<p>x"});
    const std::unique_ptr<QNetworkReply> away = framePageEnded(manager, &frame, address(QStringLiteral("/going/away.html")));
    QCOMPARE(away->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 302);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(manager.pixelsLeft(), half);
}

// A frame going again and again between a page of a picture of 500 x 500 and each answer: the
// picture's pixels go back as the answer comes, but for an answer of no content, which leaves
// the page (and its picture) shown until a page that shows takes its place.
void tst_FramePictures::framesPageGivesBackItsPicturesForEveryAnswerButNoContent()
{
    QFETCH(int, answer);
    QFETCH(bool, kept);
    const qint64 area = 500 * 500;
    const QUrl page(m_server.url(rowPath("page.html")));
    const QUrl picture(m_server.url(rowPath("picture.png")));
    m_server.serve(rowPath("page.html"), "<img src=picture.png>", "text/html");
    m_server.serve(rowPath("picture.png"), HostileBodies::pictureBomb(500), "image/png");
    const QUrl answered = serveAnswer(m_server, rowPath("answer"), Answer(answer));
    BoundedNetworkManager manager(8 * 1024 * 1024, 60000);
    QObject frame;
    for (int cycle = 0; cycle < 3; ++cycle) {
        QCOMPARE(framePageEnded(manager, &frame, page)->error(), QNetworkReply::NoError);
        QCOMPARE(WrittenPicture::read(ofFrame(manager, &frame, picture)->readAll()).size, QSize(500, 500));
        QCOMPARE(manager.pixelsLeft(), PictureBound::PagePixels - area);
        framePageEnded(manager, &frame, answered);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(manager.pixelsLeft(), PictureBound::PagePixels - (kept ? area : 0));
    }
}

// The same with the engine: alone, it shows something else in a frame that showed a page of a
// picture for every answer but one of no content, its error page for one that failed or that it
// does not show; in a panel that frame's picture goes back with it, and stays counted while the
// engine keeps the page.
void tst_FramePictures::framesPageGivesBackItsPicturesAsTheEngineShowsSomethingElse()
{
    QFETCH(int, answer);
    QFETCH(bool, kept);
    QImage drawn(500, 500, QImage::Format_RGB32);
    drawn.fill(Qt::red);
    m_server.serve(rowPath("page.html"), "<body style='margin:0'><img src=picture.png>", "text/html");
    m_server.serve(rowPath("picture.png"), PictureBytes::written(drawn, "png"), "image/png");
    const QUrl page(m_server.url(rowPath("page.html")));
    const QUrl answered = serveAnswer(m_server, rowPath("answer"), Answer(answer));
    const auto pictures = [](QWebFrame *frame) { return frame->findAllElements(QStringLiteral("img")).count(); };

    QWebPage alone;
    QWebFrame *frame = onlyFrame(alone, m_server);
    QVERIFY(frame);
    QVERIFY(loaded(frame, page));
    QCOMPARE(pictures(frame), 1);
    QVERIFY(loaded(frame, answered));
    QCOMPARE(pictures(frame), kept ? 1 : 0);

    QWebSettings::clearMemoryCaches();
    PanelPage panel;
    const auto *access = qobject_cast<BoundedNetworkManager *>(panel.networkAccessManager());
    QVERIFY(access);
    const auto used = [access] { return PictureBound::PagePixels - access->pixelsLeft(); };
    frame = onlyFrame(panel, m_server);
    QVERIFY(frame);
    for (int cycle = 0; cycle < 3; ++cycle) {
        QVERIFY(loaded(frame, page));
        QCOMPARE(pictures(frame), 1);
        QCOMPARE(used(), qint64(500) * 500);
        QVERIFY(loaded(frame, answered));
        QCOMPARE(pictures(frame), kept ? 1 : 0);
        QCOMPARE(used(), kept ? qint64(500) * 500 : 0);
    }
}

void tst_FramePictures::framesPicturesStayCountedWhileTheEngineShowsThem_data()
{
    QTest::addColumn<int>("answer");
    // Whether the frame of the panel goes on showing the page of the picture.
    QTest::addColumn<bool>("kept");

    QTest::newRow("a page that forbids a frame") << int(Answer::FramingDenied) << true;
    QTest::newRow("an error that forbids a frame") << int(Answer::FramingDeniedOnAnError) << true;
    QTest::newRow("frame options that disagree") << int(Answer::FramingOptionsThatDisagree) << true;
    QTest::newRow("a frame of the same origin only, from it") << int(Answer::FramingOfTheSameOrigin) << false;
    QTest::newRow("a frame of the same origin only, from another") << int(Answer::FramingOfTheSameOriginFromAnother) << true;
    QTest::newRow("a frame option the engine does not know") << int(Answer::FramingOptionUnknown) << false;
    QTest::newRow("an empty page archive") << int(Answer::EmptyPageArchive) << false;
    QTest::newRow("redirects to a page") << int(Answer::RedirectsWithinTheEnginesLimit) << false;
    QTest::newRow("redirects to no content") << int(Answer::RedirectsWithinTheEnginesLimitToNoContent) << true;
    QTest::newRow("redirects past the engine's limit") << int(Answer::RedirectsPastTheEnginesLimit) << false;
    QTest::newRow("a redirect to itself") << int(Answer::RedirectToItself) << false;
}

// A frame of a panel going again and again between a page of a picture and an answer the engine
// may keep that page for: the picture stays counted while the engine shows it, and goes back as
// it shows something else, its error page too. (An answer that forbids a frame leaves the page
// shown, as an answer of no content does: a host that gave such answers in many frames would
// have the engine show more pictures than a page's pixels, uncounted.)
void tst_FramePictures::framesPicturesStayCountedWhileTheEngineShowsThem()
{
    QFETCH(int, answer);
    QFETCH(bool, kept);
    QImage drawn(500, 500, QImage::Format_RGB32);
    drawn.fill(Qt::red);
    m_server.serve(rowPath("page.html"), "<body style='margin:0'><img src=picture.png>", "text/html");
    m_server.serve(rowPath("picture.png"), PictureBytes::written(drawn, "png"), "image/png");
    const QUrl page(m_server.url(rowPath("page.html")));
    const QUrl answered = serveAnswer(m_server, rowPath("answer"), Answer(answer));
    const auto pictures = [](QWebFrame *frame) { return frame->findAllElements(QStringLiteral("img")).count(); };

    PanelPage panel;
    const auto *access = qobject_cast<BoundedNetworkManager *>(panel.networkAccessManager());
    QVERIFY(access);
    const auto used = [access] { return PictureBound::PagePixels - access->pixelsLeft(); };
    QWebFrame *frame = onlyFrame(panel, m_server);
    QVERIFY(frame);
    for (int cycle = 0; cycle < 3; ++cycle) {
        QVERIFY(loaded(frame, page));
        QCOMPARE(pictures(frame), 1);
        QCOMPARE(used(), qint64(500) * 500);
        QVERIFY(loaded(frame, answered));
        QCOMPARE(pictures(frame), kept ? 1 : 0);
        QCOMPARE(used(), kept ? qint64(500) * 500 : 0);
    }
}

// The engine counts the redirects of each load apart: those of a load left midway, or of one
// that ended in no content, count nothing toward the next load's limit, and a frame that shows
// the page of a picture through both keeps it counted.
void tst_FramePictures::redirectsAreCountedLoadByLoad()
{
    QImage drawn(500, 500, QImage::Format_RGB32);
    drawn.fill(Qt::red);
    m_server.serve(QStringLiteral("/loads/page.html"), "<body style='margin:0'><img src=picture.png>", "text/html");
    m_server.serve(QStringLiteral("/loads/picture.png"), PictureBytes::written(drawn, "png"), "image/png");
    // path and the next redirects - 1 addresses lead one to the next, the last to last.
    const auto redirects = [this](const QString &path, int count, const QString &last) {
        for (int hop = 0; hop < count; ++hop) {
            const QString next = hop + 1 < count ? path + QString::number(hop + 1) : last;
            m_server.serveStatus(hop == 0 ? path : path + QString::number(hop), 302, QByteArray(), {"Location: " + next.toLatin1()});
        }
        return QUrl(m_server.url(path));
    };
    m_server.serveStall(QStringLiteral("/loads/stalled"));
    m_server.serveStatus(QStringLiteral("/loads/none"), 204);
    const QUrl leftMidway = redirects(QStringLiteral("/loads/midway"), 5, QStringLiteral("/loads/stalled"));
    const QUrl toNoContent = redirects(QStringLiteral("/loads/away"), 9, QStringLiteral("/loads/none"));

    PanelPage panel;
    const auto *access = qobject_cast<BoundedNetworkManager *>(panel.networkAccessManager());
    QVERIFY(access);
    const auto used = [access] { return PictureBound::PagePixels - access->pixelsLeft(); };
    QWebFrame *frame = onlyFrame(panel, m_server);
    QVERIFY(frame);
    QVERIFY(loaded(frame, QUrl(m_server.url(QStringLiteral("/loads/page.html")))));
    QCOMPARE(used(), qint64(500) * 500);
    QSignalSpy stopped(frame, &QWebFrame::loadFinished);
    frame->load(leftMidway);
    QVERIFY(TestBound::waitUntil([this] { return m_server.requests().contains(QStringLiteral("/loads/stalled")); }));
    panel.triggerAction(QWebPage::Stop);
    QVERIFY(!stopped.isEmpty() || TestBound::waitForSignal(stopped));
    QVERIFY(loaded(frame, toNoContent));
    QVERIFY(m_server.requests().contains(QStringLiteral("/loads/none")));
    QCOMPARE(frame->findAllElements(QStringLiteral("img")).count(), 1);
    QCOMPARE(used(), qint64(500) * 500);
    // The address of no content redirects now, once, to another.
    m_server.serveStatus(QStringLiteral("/loads/none"), 302, QByteArray(), {"Location: /loads/none-again"});
    m_server.serveStatus(QStringLiteral("/loads/none-again"), 204);
    QVERIFY(loaded(frame, QUrl(m_server.url(QStringLiteral("/loads/none")))));
    QVERIFY(m_server.requests().contains(QStringLiteral("/loads/none-again")));
    QCOMPARE(frame->findAllElements(QStringLiteral("img")).count(), 1);
    QCOMPARE(used(), qint64(500) * 500);
}

// A picture that the pages of two frames show stays fetched while either shows: the frame that
// stays asks for it again without another request, and its pixels stay counted.
void tst_FramePictures::pictureAnotherFramesPageShowsStaysFetchedOnce()
{
    const QString path = QStringLiteral("/shared/picture.png");
    m_server.serve(path, HostileBodies::pictureBomb(256), "image/png");
    m_server.serve(QStringLiteral("/shared/a.html"), "<img src=picture.png>", "text/html");
    m_server.serve(QStringLiteral("/shared/b.html"), "<img src=picture.png>", "text/html");
    m_server.serve(QStringLiteral("/shared/next.html"), "<p>next", "text/html");
    const QUrl picture(m_server.url(path));
    const qint64 area = 256 * 256;
    BoundedNetworkManager manager(8 * 1024 * 1024, 60000);
    QObject leaving;
    QObject staying;
    QCOMPARE(framePageEnded(manager, &leaving, QUrl(m_server.url(QStringLiteral("/shared/a.html"))))->error(), QNetworkReply::NoError);
    QCOMPARE(framePageEnded(manager, &staying, QUrl(m_server.url(QStringLiteral("/shared/b.html"))))->error(), QNetworkReply::NoError);
    QCOMPARE(WrittenPicture::read(ofFrame(manager, &leaving, picture)->readAll()).size, QSize(256, 256));
    // The engine of the other frame decodes it once more.
    QCOMPARE(WrittenPicture::read(ofFrame(manager, &staying, picture)->readAll()).size, QSize(256, 256));
    QCOMPARE(manager.pixelsLeft(), PictureBound::PagePixels - 2 * area);

    QCOMPARE(framePageEnded(manager, &leaving, QUrl(m_server.url(QStringLiteral("/shared/next.html"))))->error(), QNetworkReply::NoError);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(manager.pixelsLeft(), PictureBound::PagePixels - 2 * area);
    QCOMPARE(WrittenPicture::read(ofFrame(manager, &staying, picture)->readAll()).size, QSize(256, 256));
    QCOMPARE(m_server.requests().count(path), 1);
}

// A frame the engine destroys (its parent went to another page) gives back what its page took,
// and the panel keeps nothing of it.
void tst_FramePictures::destroyedFrameGivesBackItsPictures()
{
    m_server.serve(QStringLiteral("/destroyed/page.html"), "<img src=picture.png>", "text/html");
    m_server.serve(QStringLiteral("/destroyed/picture.png"), HostileBodies::pictureBomb(1024), "image/png");
    BoundedNetworkManager manager(8 * 1024 * 1024, 60000);
    for (int frame = 0; frame < 3; ++frame) {
        auto gone = std::make_unique<QObject>();
        QCOMPARE(framePageEnded(manager, gone.get(), QUrl(m_server.url(QStringLiteral("/destroyed/page.html"))))->error(),
                 QNetworkReply::NoError);
        QCOMPARE(ofFrame(manager, gone.get(), QUrl(m_server.url(QStringLiteral("/destroyed/picture.png"))))->error(),
                 QNetworkReply::NoError);
        QCOMPARE(manager.pixelsLeft(), PictureBound::PagePixels - 1024 * 1024);
        // The fetch goes as the frame does; the check let go of its share as it ended.
        gone.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(manager.pixelsLeft(), PictureBound::PagePixels);
    }
}

// A frame that refreshes itself from page to page, each page with a picture of its own of
// 1,000 x 1,000 pixels, three times the pictures one page's pixels hold (lowered to four): the
// panel shows the last picture as the engine shows it, each page of the frame giving back its
// picture's pixels as the next shows. (500 pages at a page's whole pixels, and the memory they
// leave: bench_core_PanelPages, "a frame refreshed 500 times".)
void tst_FramePictures::frameThatRefreshesItselfShowsEachPicture()
{
    constexpr int Pages = 12;
    const ScopedEnvironment lowered(PictureBound::PagePixelsVariable, QByteArray::number(4 * 1000 * 1000));
    HttpTestServer server;
    for (int page = 0; page < Pages; ++page) {
        const QByteArray next = page + 1 < Pages
                                    ? "<meta http-equiv=refresh content='0;url=/frame/" + QByteArray::number(page + 1) + ".html'>"
                                    : QByteArray();
        server.serve(QStringLiteral("/frame/%1.html").arg(page),
                     "<html><head>" + next + "</head><body style='margin:0'><img src='/picture/" + QByteArray::number(page)
                         + ".png' width=200 height=200></body></html>",
                     "text/html");
        QImage picture(1000, 1000, QImage::Format_RGB32);
        picture.fill(QColor::fromHsv(page * 37 % 360, 255, 200));
        server.serve(QStringLiteral("/picture/%1.png").arg(page), PictureBytes::written(picture, "png"), "image/png");
    }
    const QByteArray frame = "<body style='margin:0'><iframe src='/frame/%1.html' width=300 height=300 frameborder=0></iframe>";
    server.serve(QStringLiteral("/page.html"), QByteArray(frame).replace("%1", "0"), "text/html");
    server.serve(QStringLiteral("/last.html"), QByteArray(frame).replace("%1", QByteArray::number(Pages - 1)), "text/html");

    QWebPage asSent;
    asSent.setViewportSize(kViewport);
    QVERIFY(loaded(asSent.mainFrame(), QUrl(server.url(QStringLiteral("/last.html")))));
    const QImage original = paintOf(asSent);
    QWebSettings::clearMemoryCaches();
    PanelPage panel;
    panel.settings()->setAttribute(QWebSettings::JavascriptEnabled, false);
    panel.setViewportSize(kViewport);
    const auto painted = [&panel] { return paintOf(panel); };
    // The window's loop runs on, a reply at a time, until the last picture was asked for.
    QSignalSpy replies(panel.networkAccessManager(), &QNetworkAccessManager::finished);
    panel.mainFrame()->load(QUrl(server.url(QStringLiteral("/page.html"))));
    const QString last = QStringLiteral("/picture/%1.png").arg(Pages - 1);
    while (!server.requests().contains(last))
        KOV_WAIT_SIGNAL(replies);
    if (!TestBound::waitUntil([&] { return painted() == original; })) {
        original.save(QDir::temp().filePath(QStringLiteral("original-refreshed.png")));
        painted().save(QDir::temp().filePath(QStringLiteral("rebuilt-refreshed.png")));
        QFAIL("the panel does not show the last picture as the engine does");
    }
}

// A picture the engine shows stays counted in the page's pixels while any frame's page shows it:
// a page of another frame, or the frame's next page, that names it asks for it again, rather
// than show the decoded picture the first page fetched, which goes back as that page goes.
void tst_FramePictures::pictureShownStaysCountedAsTheFrameThatFetchedItLeaves()
{
    HttpTestServer server;
    QImage picture(1000, 1000, QImage::Format_RGB32);
    picture.fill(Qt::red);
    server.serve(QStringLiteral("/kept/picture.png"), PictureBytes::written(picture, "png"), "image/png");
    const QByteArray naming = "<body style='margin:0'><img src='/kept/picture.png' width=100 height=100>";
    server.serve(QStringLiteral("/kept/a.html"), naming, "text/html");
    server.serve(QStringLiteral("/kept/b.html"), naming + "<p>b", "text/html");
    server.serve(QStringLiteral("/kept/blank.html"), "<p>blank", "text/html");
    server.serve(QStringLiteral("/kept/page.html"),
                 "<body style='margin:0'><iframe src='/kept/a.html' width=200 height=200></iframe>"
                 "<iframe src='/kept/blank.html' width=200 height=200></iframe>",
                 "text/html");
    PanelPage panel;
    panel.settings()->setAttribute(QWebSettings::JavascriptEnabled, false);
    panel.setViewportSize(kViewport);
    const auto *access = qobject_cast<BoundedNetworkManager *>(panel.networkAccessManager());
    QVERIFY(access);
    const auto used = [access] { return PictureBound::PagePixels - access->pixelsLeft(); };
    QSignalSpy loaded(&panel, &QWebPage::loadFinished);
    panel.mainFrame()->load(QUrl(server.url(QStringLiteral("/kept/page.html"))));
    KOV_WAIT_SIGNAL(loaded);
    QWebFrame *first = panel.mainFrame()->childFrames().value(0);
    QWebFrame *second = panel.mainFrame()->childFrames().value(1);
    QVERIFY(first && second);
    const qint64 area = 1000 * 1000;
    QCOMPARE(used(), area);
    const auto go = [&server](QWebFrame *frame, const char *path) {
        QSignalSpy done(frame, &QWebFrame::loadFinished);
        frame->load(QUrl(server.url(QString::fromLatin1(path))));
        const bool ended = !done.isEmpty() || TestBound::waitForSignal(done);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return ended;
    };
    // Shown by the other frame too; a frame that goes back to it again and again counts it
    // once while it shows it, and gives it back as it leaves.
    QVERIFY(go(second, "/kept/b.html"));
    for (int back = 0; back < 40; ++back) {
        QVERIFY(go(first, "/kept/blank.html"));
        QVERIFY(go(first, "/kept/a.html"));
    }
    QCOMPARE(used(), 3 * area);
    // Shown by the other frame alone.
    QVERIFY(go(first, "/kept/blank.html"));
    QVERIFY2(used() >= area, qPrintable(QString::number(used())));
    // Shown by the frame's next page, once the page before, which fetched it, has gone.
    QVERIFY(go(second, "/kept/a.html"));
    QVERIFY2(used() >= area, qPrintable(QString::number(used())));
    QVERIFY(go(second, "/kept/blank.html"));
    QCOMPARE(used(), 0);
}

QTEST_MAIN(tst_FramePictures)
#include "tst_FramePictures.moc"
