// bench_core_PageAdmission <folder>...: runs a web panel's body check over every HTML, XHTML
// and SVG file under the folders (the documentation of Debian's packages, say), each of the
// content type its name's extension gives, as a panel's cached copy takes it; prints how many
// were tried and admitted, how many passed the panel's file cap and were not tried, and the
// names of those refused; and of the HTML pages, the most the parser held at once (and the
// most for each byte of the UTF-8 of a page of at least 64 KiB), with the pages that held it.

#include <core/services/DownloadLimits.h>
#include <core/panels/HtmlEncoding_p.h>
#include <core/panels/HtmlRebuild_p.h>
#include <core/panels/PanelBody_p.h>
#include <core/panels/PixelBudget_p.h>

#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QMimeDatabase>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_core_PageAdmission <folder>...\n");
        return 2;
    }
    const QMimeDatabase types;
    const qint64 cap = DownloadLimits::DefaultWebFileCap;
    int tried = 0;
    int admitted = 0;
    int overCap = 0;
    qint64 slowestMs = 0;
    QString slowest;
    qint64 mostHeld = 0;
    QString heldMost;
    double mostPerByte = 0;
    QString heldMostPerByte;
    for (int arg = 1; arg < argc; ++arg) {
        QDirIterator files(QString::fromLocal8Bit(argv[arg]), {QStringLiteral("*.html"), QStringLiteral("*.htm"),
                                                               QStringLiteral("*.xhtml"), QStringLiteral("*.svg")},
                           QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString name = files.next();
            QFile file(name);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            if (file.size() > cap) {
                ++overCap;
                continue;
            }
            const QByteArray body = file.readAll();
            const QByteArray type = types.mimeTypeForFile(name, QMimeDatabase::MatchExtension).name().toLatin1();
            PixelBudget budget;
            const std::atomic_bool cancelled{false};
            QElapsedTimer timer;
            timer.start();
            const PanelBody::Checked checked = PanelBody::check(body, type, budget, cancelled, cap);
            if (timer.elapsed() > slowestMs) {
                slowestMs = timer.elapsed();
                slowest = name;
            }
            ++tried;
            if (type == "text/html") {
                const QByteArray utf8 = HtmlEncoding::decode(body, QByteArray(), cancelled).toUtf8();
                HtmlRebuild::Parses parses;
                HtmlRebuild::rebuildUtf8(utf8, cancelled, HtmlRebuild::ParseTimeNs + HtmlRebuild::ParseTimeNsPerByte * utf8.size(),
                                         &parses);
                const qint64 held = parses.peakBytes;
                if (held > mostHeld) {
                    mostHeld = held;
                    heldMost = name;
                }
                if (utf8.size() >= 64 * 1024 && double(held) / utf8.size() > mostPerByte) {
                    mostPerByte = double(held) / utf8.size();
                    heldMostPerByte = name;
                }
            }
            if (checked.body)
                ++admitted;
            else
                std::printf("refused: %s (%s)\n", qPrintable(name), type.constData());
        }
    }
    std::printf("tried %d, admitted %d, over the cap of %lld bytes %d; slowest %lld ms (%s)\n", tried, admitted, cap,
                overCap, slowestMs, qPrintable(slowest));
    std::printf("the parser held at most %.1f MiB (%s), at most %.1f bytes a byte of a page of 64 KiB or more (%s)\n",
                double(mostHeld) / (1 << 20), qPrintable(heldMost), mostPerByte, qPrintable(heldMostPerByte));
    return 0;
}
