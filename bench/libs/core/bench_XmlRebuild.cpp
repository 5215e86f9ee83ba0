// What parsing an XML body a web panel received and writing it anew costs (XmlRebuild), on
// bodies a host may send, each row in a process of its own (BenchRows.h):
//   ./bench/bench_core_XmlRebuild [part of a row's name]
// Bodies run at the panel's file cap (DownloadLimits) and at a quarter of it.

#include "BenchRows.h"

#include <core/services/DownloadLimits.h>
#include <core/panels/XmlRebuild_p.h>

#include <climits>

using namespace BenchRows;

namespace {

// Bounds that every row's body keeps, so that the whole body is read and written.
constexpr XmlRebuild::Bounds kAll{INT_MAX, 256, 512};
// The bounds of the panels.
constexpr XmlRebuild::Bounds kPanels{200000, 256, 512};

Row rebuildRow(const QString &name, const XmlRebuild::Bounds &bounds, const QVector<qint64> &sizes,
               const std::function<QByteArray(qint64)> &make)
{
    return bytesRow(name, sizes, make, [bounds](const QByteArray &body) {
        const std::atomic_bool cancelled{false};
        const std::optional<QByteArray> written = XmlRebuild::rebuild(body, QByteArray(), bounds, cancelled);
        return written ? QStringLiteral("written, %1").arg(sizeText(written->size())) : QStringLiteral("refused");
    });
}

// part repeated in a root element to about size bytes, after head.
QByteArray filled(qint64 size, const QByteArray &part, const QByteArray &head = QByteArray())
{
    const QByteArray open = head + "<r xmlns=\"http://www.w3.org/1999/xhtml\">";
    return open + part.repeated(int(std::max<qint64>(1, (size - open.size() - 4) / part.size()))) + "</r>";
}

// A paragraph of an ordinary XHTML page.
const QByteArray kParagraph =
    "<div class=\"entry\"><h2 id=\"s\">Title &amp; more</h2><p>Some text of the page, with a "
    "<a href=\"/path/to?x=1&amp;y=2\" title=\"a link\">link</a>&nbsp;and&nbsp;&copy; 2024.</p>"
    "<img src=\"a.png\" alt=\"\" width=\"10\" height=\"10\"/><br/></div>\n";

// One tag of attributes filling size.
QByteArray wideTag(qint64 size)
{
    QByteArray tag("<a");
    for (int i = 0; tag.size() < size - 2; ++i)
        tag += " a" + QByteArray::number(i) + "=\"\"";
    return tag + "/>";
}

QVector<Row> rows()
{
    const qint64 cap = DownloadLimits::DefaultWebFileCap;
    const QVector<qint64> atCap{cap / 4, cap};
    const QByteArray longEntity = "<!DOCTYPE r [<!ENTITY e '" + QByteArray(4000, 'x') + "'>]>";
    return {
        rebuildRow(QStringLiteral("empty elements"), kAll, atCap, [](qint64 size) { return filled(size, "<a/>"); }),
        rebuildRow(QStringLiteral("an ordinary page"), kAll, atCap, [](qint64 size) { return filled(size, kParagraph); }),
        rebuildRow(QStringLiteral("text to escape"), kAll, atCap,
                   [](qint64 size) { return filled(size, "<a t='\"\"\"\"'>&lt;&lt;&lt;&lt;</a>"); }),
        rebuildRow(QStringLiteral("empty elements, the panels' bounds"), kPanels, atCap,
                   [](qint64 size) { return filled(size, "<a/>"); }),
        rebuildRow(QStringLiteral("one tag of attributes"), kPanels, atCap, wideTag),
        rebuildRow(QStringLiteral("one text of one token"), kPanels, atCap,
                   [](qint64 size) { return filled(size, "<a>" + QByteArray(int(size), 'x') + "</a>"); }),
        rebuildRow(QStringLiteral("one comment"), kPanels, atCap,
                   [](qint64 size) { return filled(size, "<!--" + QByteArray(int(size), 'x') + "-->"); }),
        rebuildRow(QStringLiteral("references to an entity of 4,000 letters"), kPanels, atCap,
                   [longEntity](qint64 size) { return filled(size, "&e;", longEntity); }),
        rebuildRow(QStringLiteral("256 declared defaults on empty elements"), kPanels, atCap, [](qint64 size) {
            QByteArray declarations = "<!DOCTYPE r [<!ATTLIST a";
            for (int i = 0; i < 256; ++i)
                declarations += " d" + QByteArray::number(i) + " CDATA 'v'";
            return filled(size, "<a/>", declarations + ">]>");
        }),
        rebuildRow(QStringLiteral("entities making 100,000 elements"), kPanels, {}, [](qint64) {
            return filled(0, QByteArray("&e;").repeated(100),
                          "<!DOCTYPE r [<!ENTITY e '" + QByteArray("<a/>").repeated(1000) + "'>]>");
        }),
    };
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    return BenchRows::run(rows());
}
