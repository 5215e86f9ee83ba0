// Times a web panel showing a page of many large pictures and a page whose icons come from one
// CSS sprite, from the page's address until the panel has painted it, each row in a process of
// its own (BenchRows.h), offscreen:
//   QT_QPA_PLATFORM=offscreen ./bench/bench_core_PanelPages [part of a row's name]
// - "40 pictures": a page of 40 PNGs of 4,096 x 4,096 pixels (a colour each, some 50 KB), each
//   drawn 16 x 16 pixels so that all are on the screen;
// - "40 advertisement pictures": a page of 15 JPEGs of 300 x 250 and 10 of 728 x 90, 10 PNGs of
//   250 x 250 with transparent edges and 5 GIF banners of 468 x 60 and 20 frames, each of a
//   colour with some grain, drawn 16 x 16 pixels as above;
// - "two banners": a page of two PNGs of 4,096 x 4,096 pixels with a fine grain, the second
//   interlaced, drawn 760 x 200 each, one above the other;
// - "ordinary pages beside 40 photographs reopened": a panel showing 40 such PNGs drawn 16 x 16,
//   made anew every 1.5 s, beside two panels each loading a page of 200 KB again and again (each
//   load 100 ms after the last ended), for 12 s; its time is the longest ordinary load, from its
//   address set to its end;
// - "a frame refreshed 500 times": a page whose frame refreshes itself 500 times, each page of
//   the frame with a PNG of its own of 1,000 x 1,000 pixels (a colour each) drawn 200 x 200:
//   whether the last shows, and the resident memory after 10 pages and after 500;
// - "a frame cycled 100 times between a picture and each answer": a frame of a panel going 100
//   times between a page of a PNG of 500 x 500 and each answer in turn (an attachment, a host
//   that closes or refuses the connection, a server error and "not found" without a body,
//   binary of a download's type, PDF, ZIP, and no content, reset content): after how many of
//   the answers the engine shows something else for the picture's pixels were back, and after
//   how many of no content still counted;
// - "sprite": the page of 40 icons of one sprite (SpritePage.h) of 1,024 x 1,024 and of
//   2,048 x 2,048 pixels (the size is the sprite's side);
// - "message of a link no browser takes": a panel's link of one word (no place to break a line)
//   handed to BrowserLink where no opener is found (PATH empty), at the longest address the
//   message shows and a quarter of it (the size is the address's characters); its time is until
//   the message, its address in the field, has painted;
// - "a link whose opener fails": a signed address handed to an opener of the bench's (first on
//   PATH) that prints it and ends with status 3; its time is until the message has painted;
// - "a link whose opener runs on": the same to an opener that sleeps 60 s, awaited 1 s; its time
//   is the call of BrowserLink::open, watched for 1.5 s.
// The link rows say the longest the window's event loop was held from the call on.
// Each row says how many of its pictures the panel painted and the longest the window's event
// loop was held meanwhile (the longest gap between two turns of a 10 ms timer of the window's
// thread); its time is the time until painted.

#include "BenchRows.h"

#include <core/panels/BoundedNetworkManager_p.h>
#include <core/services/PictureBound.h>
#include <core/widgets/BrowserLink.h>
#include <core/widgets/CacheWebView.h>
#include <core/widgets/PanelPage_p.h>

#include <GifBytes.h>
#include <HttpTestServer.h>
#include <PictureBytes.h>
#include <SpritePage.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QMessageBox>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebFrame>
#include <QWebSettings>
#include <QtEndian>

#include <zlib.h>

using namespace BenchRows;

namespace {

constexpr int Pictures = 40;
constexpr int Side = 4096;
constexpr int Shown = 16;

QColor pictureColour(int picture)
{
    return QColor::fromHsv(picture * 9, 255, 200);
}

// How many of the 40 pictures shot shows in their colours at their places, within tolerance
// (the three channels' differences summed).
int picturesShownNear(const QImage &shot, int tolerance)
{
    int shown = 0;
    for (int picture = 0; picture < Pictures; ++picture) {
        const QColor seen = shot.pixelColor(picture % 10 * Shown + Shown / 2, picture / 10 * Shown + Shown / 2);
        const QColor expected = pictureColour(picture);
        shown += std::abs(seen.red() - expected.red()) + std::abs(seen.green() - expected.green())
                         + std::abs(seen.blue() - expected.blue()) <= tolerance
                     ? 1
                     : 0;
    }
    return shown;
}

int picturesShown(const QImage &shot)
{
    return picturesShownNear(shot, 12);
}

// The colour of picture with a grain of up to 6 levels a channel, as photographs have.
QRgb grained(int picture, int x, int y)
{
    const QColor colour = pictureColour(picture);
    const int grain = int((uint(x) * 7919u + uint(y) * 104729u + uint(picture) * 31u) * 2654435761u >> 28) - 8;
    const auto channel = [grain](int value) { return qBound(0, value + grain * 6 / 8, 255); };
    return qRgb(channel(colour.red()), channel(colour.green()), channel(colour.blue()));
}

QImage grainedPicture(int picture, int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, grained(picture, x, y));
    }
    return image;
}

// A PNG of 250 x 250 whose edges, 20 pixels wide, fade to transparency.
QByteArray fadingPng(int picture)
{
    constexpr int Side = 250;
    QImage image = grainedPicture(picture, Side, Side);
    for (int y = 0; y < Side; ++y) {
        for (int x = 0; x < Side; ++x) {
            const int edge = std::min({x, y, Side - 1 - x, Side - 1 - y});
            if (edge < 20)
                image.setPixel(x, y, qRgba(qRed(image.pixel(x, y)), qGreen(image.pixel(x, y)), qBlue(image.pixel(x, y)), edge * 255 / 20));
        }
    }
    return PictureBytes::written(image, "png");
}

// A GIF banner of 468 x 60 and 20 frames of 100 ms, looping: the picture's colour with its grain
// in 16 levels, and a stripe that moves across its left part.
QByteArray gifBanner(int picture)
{
    constexpr int Width = 468;
    constexpr int Height = 60;
    QVector<QRgb> colours;
    for (int level = 0; level < 15; ++level)
        colours << grained(picture, level * 3, level * 5);
    colours << qRgb(255, 255, 255);
    QByteArray gif = GifBytes::header(Width, Height, colours) + GifBytes::loop(0);
    for (int frame = 0; frame < 20; ++frame) {
        QVector<uchar> indices(Width * Height);
        for (int y = 0; y < Height; ++y) {
            for (int x = 0; x < Width; ++x)
                indices[y * Width + x] = x / 10 == frame ? 15 : uchar((x * 7 + y * 13) % 15);
        }
        gif += GifBytes::control(0, 10) + GifBytes::image(QRect(0, 0, Width, Height), indices);
    }
    return gif + GifBytes::trailer();
}

int advertisementsShown(const QImage &shot)
{
    return picturesShownNear(shot, 60);
}

// Shows the page at path of server in a panel and paints it: the time until painted, with how
// many pictures count() finds in the painted panel and the window's longest hold.
Outcome painted(HttpTestServer &server, const QString &path, qint64 inputBytes,
                const std::function<int(const QImage &)> &count, const QSize &size = QSize(640, 200))
{
    CacheWebView view;
    view.resize(size);
    view.show();
    QSignalSpy finished(&view, &QWebView::loadFinished);
    QElapsedTimer gap;
    qint64 longest = 0;
    QTimer ticks;
    ticks.setTimerType(Qt::PreciseTimer);
    ticks.setInterval(10);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        longest = std::max(longest, gap.restart());
    });
    QImage shot;
    const qint64 ms = timeReader([&] {
        gap.start();
        ticks.start();
        view.setPageUrl(server.url(path), QString());
        while (finished.isEmpty())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        shot = view.grab().toImage();
        longest = std::max(longest, gap.elapsed());
    });
    const QString what = QStringLiteral("%1 painted, longest hold of the window %2 ms%3")
                             .arg(count(shot))
                             .arg(longest)
                             .arg(finished.first().first().toBool() ? QString() : QStringLiteral(", load failed"));
    return Outcome{inputBytes, ms, what};
}

// An interlaced PNG (Adam7) of image's pixels, 8 bits a channel, no transparency.
QByteArray interlacedPng(const QImage &image)
{
    struct Pass { int x, y, dx, dy; };
    const Pass passes[] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    QByteArray raw;
    for (const Pass &pass : passes) {
        if (pass.x >= image.width())
            continue;
        for (int y = pass.y; y < image.height(); y += pass.dy) {
            raw += '\0';
            for (int x = pass.x; x < image.width(); x += pass.dx) {
                const QRgb pixel = image.pixel(x, y);
                raw += char(qRed(pixel));
                raw += char(qGreen(pixel));
                raw += char(qBlue(pixel));
            }
        }
    }
    uLongf size = compressBound(uLong(raw.size()));
    QByteArray deflated(int(size), '\0');
    compress2(reinterpret_cast<Bytef *>(deflated.data()), &size, reinterpret_cast<const Bytef *>(raw.constData()),
              uLong(raw.size()), 6);
    deflated.resize(int(size));
    const auto chunk = [](const QByteArray &type, const QByteArray &data) {
        const QByteArray typed = type + data;
        QByteArray out(4, '\0');
        qToBigEndian(quint32(data.size()), out.data());
        QByteArray crc(4, '\0');
        qToBigEndian(quint32(crc32(0, reinterpret_cast<const Bytef *>(typed.constData()), uInt(typed.size()))), crc.data());
        return out + typed + crc;
    };
    QByteArray header(8, '\0');
    qToBigEndian(quint32(image.width()), header.data());
    qToBigEndian(quint32(image.height()), header.data() + 4);
    header += QByteArray("\x08\x02\x00\x00\x01", 5);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", deflated) + chunk("IEND", QByteArray());
}

// How many of the two banners of 760 x 200, one above the other, shot shows in their colours
// (the grain averages out at that size).
int bannersShown(const QImage &shot)
{
    int shown = 0;
    for (int banner = 0; banner < 2; ++banner) {
        const QColor seen = shot.pixelColor(380, banner * 200 + 100);
        const QColor expected = pictureColour(banner);
        shown += std::abs(seen.red() - expected.red()) + std::abs(seen.green() - expected.green())
                         + std::abs(seen.blue() - expected.blue()) <= 24
                     ? 1
                     : 0;
    }
    return shown;
}

// Shows the page of 40 photographs of 4,096 x 4,096 pixels in a panel made anew every 1.5 s,
// beside two panels each loading an ordinary page again and again, for 12 s: how many ordinary
// loads ended and the longest of them, from the address set to the load's end.
Outcome ordinaryBesidePictures(HttpTestServer &server, qint64 inputBytes)
{
    QWidget window;
    window.resize(1200, 600);
    window.show();
    std::unique_ptr<CacheWebView> pictures;
    const auto reopen = [&] {
        pictures = std::make_unique<CacheWebView>(&window);
        pictures->setGeometry(0, 0, 400, 200);
        pictures->show();
        pictures->setPageUrl(server.url(QStringLiteral("/ads/photographs.html")), QString());
    };
    reopen();
    QTimer reopening;
    QObject::connect(&reopening, &QTimer::timeout, reopen);
    reopening.start(1500);
    qint64 longest = 0;
    int loads = 0;
    std::vector<std::unique_ptr<CacheWebView>> ordinary;
    std::vector<QElapsedTimer> since(2);
    for (int panel = 0; panel < 2; ++panel) {
        ordinary.push_back(std::make_unique<CacheWebView>(&window));
        CacheWebView *view = ordinary.back().get();
        view->setGeometry(400 + panel * 400, 0, 400, 600);
        view->show();
        QObject::connect(view, &QWebView::loadFinished, view, [&, view, panel] {
            longest = std::max(longest, since[panel].elapsed());
            ++loads;
            QTimer::singleShot(100, view, [&, view, panel] {
                since[panel].start();
                view->setPageUrl(server.url(QStringLiteral("/ads/ordinary%1.html?%2").arg(panel).arg(loads)), QString());
            });
        });
        since[panel].start();
        view->setPageUrl(server.url(QStringLiteral("/ads/ordinary%1.html").arg(panel)), QString());
    }
    const qint64 ms = timeReader([&] {
        QElapsedTimer running;
        running.start();
        while (running.elapsed() < 12000)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    });
    Q_UNUSED(ms);
    return Outcome{inputBytes, longest, QStringLiteral("%1 ordinary loads, the longest %2 ms").arg(loads).arg(longest)};
}

// The colour of the picture of page of a refreshing frame.
QColor refreshedColour(int page)
{
    return QColor::fromHsv(page * 37 % 360, 255, 200);
}

// Shows the page of a frame that refreshes itself from page to page, pages pages in all, each
// with a picture of its own of 1,000 x 1,000 pixels drawn 200 x 200: whether the last picture
// shows in its colour (waited for up to 30 s once asked for), and the resident memory once the
// 10th and the last picture were asked for.
Outcome refreshedFrame(HttpTestServer &server, qint64 inputBytes, int pages)
{
    CacheWebView view;
    view.resize(320, 320);
    view.show();
    const auto asked = [&server](int page) { return server.requests().contains(QStringLiteral("/refresh/%1.png").arg(page)); };
    long afterTen = -1;
    long afterLast = -1;
    bool shown = false;
    const qint64 ms = timeReader([&] {
        view.setPageUrl(server.url(QStringLiteral("/refresh/page.html")), QString());
        while (!asked(pages - 1)) {
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
            if (afterTen < 0 && asked(10))
                afterTen = residentKiB();
        }
        afterLast = residentKiB();
        QElapsedTimer waiting;
        waiting.start();
        while (!shown && waiting.elapsed() < 30000) {
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
            const QColor seen = view.grab().toImage().pixelColor(100, 100);
            const QColor wanted = refreshedColour(pages - 1);
            shown = std::abs(seen.red() - wanted.red()) + std::abs(seen.green() - wanted.green())
                        + std::abs(seen.blue() - wanted.blue()) <= 6;
        }
    });
    return Outcome{inputBytes, ms,
                   QStringLiteral("the last picture %1; resident %2 MB after 10 pages, %3 MB after %4 (%5 MB more)")
                       .arg(shown ? QStringLiteral("shown") : QStringLiteral("NOT shown"))
                       .arg(afterTen / 1024)
                       .arg(afterLast / 1024)
                       .arg(pages)
                       .arg((afterLast - afterTen) / 1024)};
}

// Loads url into frame and waits for the load's end (up to 30 s).
bool loadedInto(QWebFrame *frame, const QUrl &url)
{
    QSignalSpy finished(frame, &QWebFrame::loadFinished);
    frame->load(url);
    QElapsedTimer waiting;
    waiting.start();
    while (finished.isEmpty() && waiting.elapsed() < 30000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return !finished.isEmpty();
}

// A frame of a panel going cycles times between /cycle/page.html, a page of a picture of 500 x
// 500, and each of answers (its address, and whether the engine keeps the frame's page for it):
// how many of the answers left the pixels counted as the engine shows the frame.
Outcome cycledFrame(HttpTestServer &server, const QVector<QPair<QUrl, bool>> &answers, int cycles)
{
    const qint64 area = 500 * 500;
    PanelPage panel;
    panel.settings()->setAttribute(QWebSettings::JavascriptEnabled, false);
    panel.setViewportSize(QSize(480, 360));
    const auto *access = qobject_cast<BoundedNetworkManager *>(panel.networkAccessManager());
    const auto used = [access] { return PictureBound::PagePixels - access->pixelsLeft(); };
    if (!loadedInto(panel.mainFrame(), QUrl(server.url(QStringLiteral("/cycle/frame.html"))))
        || panel.mainFrame()->childFrames().isEmpty())
        return Outcome{0, 0, QStringLiteral("the frame's page did not load")};
    QWebFrame *frame = panel.mainFrame()->childFrames().constFirst();
    int given = 0;
    int ofGiven = 0;
    int kept = 0;
    int ofKept = 0;
    int lost = 0;
    const qint64 ms = timeReader([&] {
        for (const QPair<QUrl, bool> &answer : answers) {
            for (int cycle = 0; cycle < cycles; ++cycle) {
                if (!loadedInto(frame, QUrl(server.url(QStringLiteral("/cycle/page.html")))) || used() != area) {
                    ++lost;
                    continue;
                }
                if (!loadedInto(frame, answer.first)) {
                    ++lost;
                    continue;
                }
                if (answer.second) {
                    ++ofKept;
                    kept += used() == area ? 1 : 0;
                } else {
                    ++ofGiven;
                    given += used() == 0 ? 1 : 0;
                }
            }
        }
    });
    return Outcome{0, ms,
                   QStringLiteral("pixels given back after %1 of %2 answers shown otherwise, kept after %3 of %4 of no content; "
                                  "%5 cycles failed to load")
                       .arg(given).arg(ofGiven).arg(kept).arg(ofKept).arg(lost)};
}

// The window's longest hold while it runs until done() holds, from the call of open on: the
// longest gap between two turns of a 10 ms timer of the window's thread.
qint64 longestHold(const std::function<void()> &open, const std::function<bool()> &done)
{
    QElapsedTimer gap;
    qint64 longest = 0;
    QTimer ticks;
    ticks.setTimerType(Qt::PreciseTimer);
    ticks.setInterval(10);
    QObject::connect(&ticks, &QTimer::timeout, [&] { longest = std::max(longest, gap.restart()); });
    gap.start();
    ticks.start();
    open();
    while (!done())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return std::max(longest, gap.elapsed());
}

// A signed address handed to an opener that runs script (alone on PATH), awaited waitMs: until
// the message has painted where told is true, else watched for watchMs.
Outcome linkToOpener(const QByteArray &script, int waitMs, bool told, qint64 watchMs)
{
    QTemporaryDir folder;
    QFile opener(folder.filePath(QStringLiteral("xdg-open")));
    if (!opener.open(QIODevice::WriteOnly) || opener.write(script) != script.size())
        return Outcome{0, 0, QStringLiteral("no opener written")};
    opener.close();
    opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("PATH", QFile::encodeName(folder.path()));
    qunsetenv("DEFAULT_BROWSER");
    qunsetenv("BROWSER");
    qputenv("KOV_LINK_OPENER_WAIT_MS", QByteArray::number(waitMs));
    const QUrl link(QStringLiteral("http://acc.example/account?s=hv&r=0123456789abcdef&u=a%2Bb&p=index"));
    QWidget window;
    window.resize(400, 300);
    window.show();
    qint64 openMs = 0;
    QElapsedTimer watched;
    QMessageBox *box = nullptr;
    qint64 hold = 0;
    const qint64 ms = BenchRows::timeReader([&] {
        hold = longestHold(
            [&] {
                QElapsedTimer call;
                call.start();
                BrowserLink::open(&window, link, BrowserLink::Address::Hidden);
                openMs = call.elapsed();
                watched.start();
            },
            [&] {
                box = window.findChild<QMessageBox *>();
                return told ? box != nullptr : watched.elapsed() >= watchMs;
            });
        if (box)
            box->grab();
    });
    return Outcome{0, told ? ms : openMs,
                   QStringLiteral("%1, open() %2 ms, longest hold of the window %3 ms")
                       .arg(box ? QStringLiteral("told") : QStringLiteral("not told"))
                       .arg(openMs)
                       .arg(hold)};
}

QVector<Row> rows()
{
    return {
        {QStringLiteral("40 pictures of 4096 x 4096"), {}, [](qint64) {
             HttpTestServer server;
             QByteArray page = "<html><head><style>body { margin: 0 } img { position: absolute }</style></head><body>";
             qint64 bytes = 0;
             for (int picture = 0; picture < Pictures; ++picture) {
                 QImage image(Side, Side, QImage::Format_RGB32);
                 image.fill(pictureColour(picture));
                 const QByteArray body = PictureBytes::written(image, "png");
                 bytes += body.size();
                 server.serve(QStringLiteral("/ads/p%1.png").arg(picture), body, "image/png");
                 page += QStringLiteral("<img src=\"p%1.png\" width=\"16\" height=\"16\" style=\"left: %2px; top: %3px\">")
                             .arg(picture)
                             .arg(picture % 10 * Shown)
                             .arg(picture / 10 * Shown)
                             .toLatin1();
             }
             server.serve(QStringLiteral("/ads/pictures.html"), page + "</body></html>");
             return painted(server, QStringLiteral("/ads/pictures.html"), bytes, picturesShown);
         }},
        {QStringLiteral("40 advertisement pictures"), {}, [](qint64) {
             HttpTestServer server;
             QByteArray page = "<html><head><style>body { margin: 0 } img { position: absolute }</style></head><body>";
             qint64 bytes = 0;
             for (int picture = 0; picture < Pictures; ++picture) {
                 QByteArray body;
                 QByteArray type = "image/jpeg";
                 QString name = QStringLiteral("ad%1.jpg").arg(picture);
                 if (picture < 15) {
                     body = PictureBytes::written(grainedPicture(picture, 300, 250), "jpeg", 85);
                 } else if (picture < 25) {
                     body = PictureBytes::written(grainedPicture(picture, 728, 90), "jpeg", 85);
                 } else if (picture < 35) {
                     body = fadingPng(picture);
                     type = "image/png";
                     name = QStringLiteral("ad%1.png").arg(picture);
                 } else {
                     body = gifBanner(picture);
                     type = "image/gif";
                     name = QStringLiteral("ad%1.gif").arg(picture);
                 }
                 bytes += body.size();
                 server.serve(QStringLiteral("/ads/") + name, body, type);
                 page += QStringLiteral("<img src=\"%1\" width=\"16\" height=\"16\" style=\"left: %2px; top: %3px\">")
                             .arg(name)
                             .arg(picture % 10 * Shown)
                             .arg(picture / 10 * Shown)
                             .toLatin1();
             }
             server.serve(QStringLiteral("/ads/advertisements.html"), page + "</body></html>");
             return painted(server, QStringLiteral("/ads/advertisements.html"), bytes, advertisementsShown);
         }},
        {QStringLiteral("two banners of 4096 x 4096"), {}, [](qint64) {
             HttpTestServer server;
             const QByteArray plain = PictureBytes::written(grainedPicture(0, Side, Side), "png");
             const QByteArray interlaced = interlacedPng(grainedPicture(1, Side, Side));
             server.serve(QStringLiteral("/ads/banner0.png"), plain, "image/png");
             server.serve(QStringLiteral("/ads/banner1.png"), interlaced, "image/png");
             server.serve(QStringLiteral("/ads/banners.html"),
                          "<html><head><style>body { margin: 0 } img { display: block }</style></head><body>"
                          "<img src=\"banner0.png\" width=\"760\" height=\"200\">"
                          "<img src=\"banner1.png\" width=\"760\" height=\"200\"></body></html>");
             return painted(server, QStringLiteral("/ads/banners.html"), plain.size() + interlaced.size(), bannersShown,
                            QSize(760, 400));
         }},
        {QStringLiteral("ordinary pages beside 40 photographs reopened"), {}, [](qint64) {
             HttpTestServer server;
             const QByteArray photograph = PictureBytes::written(grainedPicture(2, Side, Side), "png");
             QByteArray page = "<html><body>";
             for (int picture = 0; picture < Pictures; ++picture) {
                 server.serve(QStringLiteral("/ads/photograph%1.png").arg(picture), photograph, "image/png");
                 page += QStringLiteral("<img src=\"photograph%1.png\" width=\"16\" height=\"16\">").arg(picture).toLatin1();
             }
             server.serve(QStringLiteral("/ads/photographs.html"), page + "</body></html>");
             const QByteArray ordinary = "<html><head><title>ordinary</title></head><body>"
                                         + QByteArray("<p>An ordinary paragraph of an ordinary page, <a href=\"next.html\">a link</a>.</p>\n").repeated(2000)
                                         + "</body></html>";
             for (int panel = 0; panel < 2; ++panel)
                 server.serve(QStringLiteral("/ads/ordinary%1.html").arg(panel), ordinary);
             return ordinaryBesidePictures(server, photograph.size());
         }},
        {QStringLiteral("a frame refreshed 500 times"), {}, [](qint64) {
             constexpr int Pages = 500;
             HttpTestServer server;
             qint64 bytes = 0;
             for (int page = 0; page < Pages; ++page) {
                 const QByteArray next = page + 1 < Pages
                                             ? "<meta http-equiv=refresh content='0;url=" + QByteArray::number(page + 1) + ".html'>"
                                             : QByteArray();
                 server.serve(QStringLiteral("/refresh/%1.html").arg(page),
                              "<html><head>" + next + "</head><body style='margin:0'><img src='" + QByteArray::number(page)
                                  + ".png' width=200 height=200></body></html>");
                 QImage picture(1000, 1000, QImage::Format_RGB32);
                 picture.fill(refreshedColour(page));
                 const QByteArray body = PictureBytes::written(picture, "png");
                 bytes += body.size();
                 server.serve(QStringLiteral("/refresh/%1.png").arg(page), body, "image/png");
             }
             server.serve(QStringLiteral("/refresh/page.html"),
                          "<html><body style='margin:0'><iframe src='0.html' width=300 height=300 frameborder=0></iframe></body></html>");
             return refreshedFrame(server, bytes, Pages);
         }},
        {QStringLiteral("message of a link no browser takes"), {BrowserLink::kShownChars / 4, BrowserLink::kShownChars},
         [](qint64 chars) {
             const QString prefix = QStringLiteral("http://ads.example/");
             const QUrl link(prefix + QString(int(chars) - prefix.size(), QLatin1Char('a')));
             qputenv("PATH", QByteArray(""));
             qunsetenv("DEFAULT_BROWSER");
             qunsetenv("BROWSER");
             QWidget window;
             window.resize(400, 300);
             window.show();
             QString what = QStringLiteral("browser started");
             const qint64 ms = BenchRows::timeReader([&] {
                 BrowserLink::open(&window, link, BrowserLink::Address::Shown);
                 auto *box = window.findChild<QMessageBox *>();
                 if (!box)
                     return;
                 box->grab();
                 what = box->detailedText() == link.toString() ? QStringLiteral("address shown")
                                                               : QStringLiteral("told without the address");
             });
             return BenchRows::Outcome{chars, ms, what};
         }},
        {QStringLiteral("a link whose opener fails"), {}, [](qint64) {
             return linkToOpener("#!/bin/sh\necho \"xdg-open: no method available for opening '$1'\" >&2\nexit 3\n", 10000,
                                 true, 0);
         }},
        {QStringLiteral("a link whose opener runs on"), {}, [](qint64) {
             return linkToOpener("#!/bin/sh\nexec /bin/sleep 60\n", 1000, false, 1500);
         }},
        {QStringLiteral("a frame cycled 100 times between a picture and each answer"), {}, [](qint64) {
             HttpTestServer server;
             QImage picture(500, 500, QImage::Format_RGB32);
             picture.fill(Qt::red);
             server.serve(QStringLiteral("/cycle/frame.html"),
                          "<body style='margin:0'><iframe src='blank.html' width=400 height=300></iframe>");
             server.serve(QStringLiteral("/cycle/blank.html"), "<p>blank");
             server.serve(QStringLiteral("/cycle/page.html"), "<body style='margin:0'><img src='picture.png'>");
             server.serve(QStringLiteral("/cycle/picture.png"), PictureBytes::written(picture, "png"), "image/png");
             const QByteArray page = "<p>answer <a href='/a'>a</a>";
             const QByteArray binary = QByteArray("\x01\0\x02\0\xff", 5).repeated(100);
             server.serveStatus(QStringLiteral("/cycle/attachment"), 200, page,
                                {"Content-Type: text/html", "Content-Disposition: attachment; filename=a.html"});
             server.serveClosed(QStringLiteral("/cycle/closed"));
             server.serveStatus(QStringLiteral("/cycle/error"), 500, QByteArray(), {"Content-Type: text/html"});
             server.serveStatus(QStringLiteral("/cycle/missing"), 404);
             server.serve(QStringLiteral("/cycle/binary"), binary, "application/octet-stream");
             server.serve(QStringLiteral("/cycle/pdf"), "%PDF-1.4\n" + binary, "application/pdf");
             server.serve(QStringLiteral("/cycle/zip"), "PK\x03\x04" + binary, "application/zip");
             server.serveStatus(QStringLiteral("/cycle/none"), 204);
             server.serveStatus(QStringLiteral("/cycle/reset"), 205);
             QVector<QPair<QUrl, bool>> answers;
             for (const char *path : {"attachment", "closed", "error", "missing", "binary", "pdf", "zip"})
                 answers.append({QUrl(server.url(QStringLiteral("/cycle/") + QLatin1String(path))), false});
             answers.append({QUrl(HttpTestServer::refusedUrl(QStringLiteral("/cycle/refused"))), false});
             for (const char *path : {"none", "reset"})
                 answers.append({QUrl(server.url(QStringLiteral("/cycle/") + QLatin1String(path))), true});
             return cycledFrame(server, answers, 100);
         }},
        {QStringLiteral("sprite of 40 icons"), {1024, 2048}, [](qint64 side) {
             HttpTestServer server;
             const QByteArray sprite = SpritePage::sprite(int(side));
             server.serve(QStringLiteral("/ads/sprite.png"), sprite, "image/png");
             server.serve(QStringLiteral("/ads/icons.html"), SpritePage::page("sprite.png"));
             return painted(server, QStringLiteral("/ads/icons.html"), sprite.size(), SpritePage::iconsShown);
         }},
    };
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    return BenchRows::run(rows());
}
