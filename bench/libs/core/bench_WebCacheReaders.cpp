// Times the readers of what a web panel and the web cache take from a host, each on its normal
// shape and on its hostile ones, at its cap and at a quarter of it, and prints one line per row
// (the best of three runs):
//   ./bench/bench_core_WebCacheReaders
// - the web cache's reference scan (CacheWebPage) of a page, cap 2 MiB;
// - the panel's body check (PanelBody: the picture check and the data-address filter) of a
//   reply, cap 4 MiB.
// Each row must take well under a second.

#include <core/services/CacheWebPage_p.h>
#include <core/services/DownloadLimits.h>
#include <core/services/PanelBody_p.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QRandomGenerator>

#include <cstdio>
#include <functional>

namespace {

// text repeated, then cut, to size bytes.
QByteArray filled(const QByteArray &text, qint64 size)
{
    return text.repeated(int(size / text.size()) + 1).left(int(size));
}

QByteArray png(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "png");
    return bytes;
}

// A picture of noise, which PNG cannot shrink, whose Base64 nearly fills size.
QByteArray noisePicture(qint64 size)
{
    const int side = 16;
    const int height = int(size * 3 / 4 * 97 / 100 / (side * 4));
    QImage image(side, height, QImage::Format_ARGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < side; ++x)
            image.setPixel(x, y, random.generate());
    }
    return png(image);
}

// The header of a PNG that declares 16,000 x 16,000 pixels.
QByteArray pictureBombHeader()
{
    QImage image(1, 1, QImage::Format_ARGB32);
    QByteArray header = png(image);
    const char side[] = {0, 0, 0x3e, (char)0x80};
    header.replace(16, 4, QByteArray(side, 4));
    header.replace(20, 4, QByteArray(side, 4));
    return header;
}

QByteArray dataPicture(const QByteArray &picture)
{
    return "<img src=\"data:image/png;base64," + picture.toBase64() + "\">";
}

// The best of three runs of work, in milliseconds.
double bestMs(const std::function<void()> &work)
{
    double best = 0;
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer timer;
        timer.start();
        work();
        const double ms = timer.nsecsElapsed() / 1e6;
        if (run == 0 || ms < best)
            best = ms;
    }
    return best;
}

void row(const char *reader, const char *shape, qint64 size, const std::function<void()> &work)
{
    std::printf("%-22s %-48s %8.1f KiB %10.1f ms\n", reader, shape, size / 1024.0, bestMs(work));
    std::fflush(stdout);
}

void referenceScan(const char *shape, const QByteArray &page)
{
    const QString text = QString::fromLocal8Bit(page);
    int found = 0;
    row("reference scan", shape, page.size(),
        [&] { found = CacheWebPage::getMatchElementFromPage(text).size(); });
}

void bodyCheck(const char *shape, const QByteArray &body)
{
    qint64 passed = 0;
    row("picture check, filter", shape, body.size(),
        [&] { passed = PanelBody::check(body, "text/html; charset=utf-8").value_or(QByteArray()).size(); });
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QByteArray page = "<div><img src=\"img/ad-01.png\"><a href=\"more.html\">更多优惠</a>"
                            "<link href=\"css/site.css\" rel=\"stylesheet\"><p>号码 138 0013 8000</p></div>\n";
    for (const qint64 cap : {DownloadLimits::DefaultWebPageCap, DownloadLimits::DefaultWebPageCap / 4}) {
        referenceScan("page", filled(page, cap));
        referenceScan("one word ending in .x", QByteArray(int(cap) - 2, 'a') + ".x");
        referenceScan("words of 160,000 letters ending in .x",
                      filled(QByteArray(160000, 'b') + ".x ", cap));
    }
    const QByteArray small = dataPicture(png(QImage(8, 8, QImage::Format_ARGB32)));
    for (const qint64 cap : {DownloadLimits::DefaultWebFileCap, DownloadLimits::DefaultWebFileCap / 4}) {
        bodyCheck("page", filled(page, cap));
        bodyCheck("page full of small data pictures", filled(small + "\n", cap));
        bodyCheck("one huge data picture", dataPicture(noisePicture(cap - 64)));
        bodyCheck("page full of data picture bombs", filled(dataPicture(pictureBombHeader()) + "\n", cap));
        bodyCheck("one data picture bomb, padded", dataPicture(pictureBombHeader() + QByteArray(int(cap) * 3 / 4 - 200, '\0')));
        bodyCheck("network picture", noisePicture(cap * 3 / 4));
        bodyCheck("data addresses left out", filled("data:x", cap));
        bodyCheck("one long character reference", "&#" + QByteArray(int(cap) - 8, '0') + "58;");
        bodyCheck("references and escapes", filled("&#100;&#x61;\\74 &colon;", cap));
        bodyCheck("letters that begin the words read", filled("dcedata", cap));
    }
    return 0;
}
