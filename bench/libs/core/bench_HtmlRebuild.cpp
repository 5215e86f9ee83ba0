// What reading an HTML page a web panel received and writing it anew costs (HtmlEncoding's
// pre-scan, HtmlTagScan, HtmlRebuild's parse and writing), on pages a host may send, each row
// in a process of its own (BenchRows.h):
//   ./bench/bench_core_HtmlRebuild [part of a row's name]
// Pages run at the panel's file cap (DownloadLimits) and at a quarter of it, or at a size of
// their own; a rebuild's line says how much the parser held at most.

#include "BenchRows.h"

#include <core/services/DownloadLimits.h>
#include <core/panels/HtmlEncoding_p.h>
#include <core/panels/HtmlRebuild_p.h>
#include <core/panels/HtmlTagScan_p.h>
#include <core/panels/PanelBody_p.h>
#include <core/panels/PixelBudget_p.h>

using namespace BenchRows;

namespace {

// A paragraph of an ordinary page.
const QByteArray kParagraph =
    "<div class=\"entry\"><h2 id=\"s\">Title &amp; more</h2><p>Some text of the page, with a "
    "<a href=\"/path/to?x=1&amp;y=2\" title=\"a link\">link</a>&nbsp;and&nbsp;&copy; 2024.</p>"
    "<img src=\"a.png\" alt=\"\" width=\"10\" height=\"10\"><br></div>\n";

// part repeated after head to about size bytes, or count times.
QByteArray filled(const QByteArray &head, const QByteArray &part, qint64 size)
{
    return head + part.repeated(int(std::max<qint64>(1, (size - head.size()) / part.size())));
}

// count start tags of name, each with attributes attributes a<n>=1 that no other holds.
QByteArray tags(const QByteArray &name, int count, int attributes)
{
    QByteArray page;
    for (int tag = 0; tag < count; ++tag) {
        page += '<' + name;
        for (int i = 0; i < attributes; ++i)
            page += " a" + QByteArray::number(tag * attributes + i) + "=1";
        page += '>';
    }
    return page;
}

Row rebuildRow(const QString &name, const QVector<qint64> &sizes, const std::function<QByteArray(qint64)> &make)
{
    return bytesRow(name, sizes, make, [](const QByteArray &page) {
        const std::atomic_bool cancelled{false};
        HtmlRebuild::Parses parses;
        const std::optional<QByteArray> written =
            HtmlRebuild::rebuildUtf8(page, cancelled, HtmlRebuild::ParseTimeNs + HtmlRebuild::ParseTimeNsPerByte * page.size(), &parses);
        const qint64 held = parses.peakBytes;
        return (written ? QStringLiteral("written, %1").arg(sizeText(written->size())) : QStringLiteral("refused"))
               + QStringLiteral("; the parser held at most %1").arg(sizeText(held));
    });
}

// A page of a document type the parser reads in another mode than the engine is parsed twice,
// the second parse given what the first left of the page's time: given one and a half times
// the longest of two parses of the page under a type of one mode, that page is written and the
// page parsed twice refused. Its letters make the parser look through 400 open elements each,
// so that the parse is nearly all of the time.
QString secondParseGivenWhatTheFirstLeft(const QByteArray &body)
{
    const QByteArray once = "<!DOCTYPE html>" + body;
    const QByteArray twice = "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">" + body;
    const std::atomic_bool cancelled{false};
    const qint64 plenty = qint64(60) * 1000000000;
    qint64 onceNs = 0;
    for (int run = 0; run < 2; ++run) {
        HtmlRebuild::Parses parses;
        HtmlRebuild::rebuildUtf8(once, cancelled, plenty, &parses);
        onceNs = std::max(onceNs, parses.each.value(0).spentNs);
    }
    const qint64 givenNs = onceNs * 3 / 2;
    const bool onceWritten = HtmlRebuild::rebuildUtf8(once, cancelled, givenNs).has_value();
    const bool twiceWritten = HtmlRebuild::rebuildUtf8(twice, cancelled, givenNs).has_value();
    return QStringLiteral("one parse %1 ms; given %2 ms: once %3, twice %4")
        .arg(onceNs / 1000000)
        .arg(givenNs / 1000000)
        .arg(onceWritten ? "written" : "refused", twiceWritten ? "written" : "refused");
}

QVector<Row> rows()
{
    const qint64 cap = DownloadLimits::DefaultWebFileCap;
    const QVector<qint64> atCap{cap / 4, cap};
    const auto meta = [](qint64 size) { return filled("<meta", " a=1", size - 1) + ">"; };
    return {
        rebuildRow(QStringLiteral("an ordinary page"), atCap, [](qint64 size) { return filled("<!DOCTYPE html>", kParagraph, size); }),
        bytesRow(QStringLiteral("pre-scan: one meta of attributes"), atCap, meta,
                 [](const QByteArray &page) {
                     const std::atomic_bool cancelled{false};
                     const QByteArray declared = HtmlEncoding::declared(page, cancelled);
                     return declared.isEmpty() ? QStringLiteral("no set") : QString::fromLatin1(declared);
                 }),
        bytesRow(QStringLiteral("body check: one meta of 200,000 attributes, no set"), {},
                 [](qint64) { return tags("meta", 1, 200000); },
                 [](const QByteArray &page) {
                     PixelBudget budget;
                     const std::atomic_bool cancelled{false};
                     const PanelBody::Checked checked =
                         PanelBody::check(page, "text/html", budget, cancelled, DownloadLimits::DefaultWebFileCap);
                     return checked.body ? QStringLiteral("written") : QStringLiteral("refused");
                 }),
        bytesRow(QStringLiteral("tag scan: tags of two attributes"), atCap,
                 [](qint64 size) { return filled(QByteArray(), "<b a=1 c=2>", size); },
                 [](const QByteArray &page) {
                     const std::atomic_bool cancelled{false};
                     return HtmlTagScan::fits(page, cancelled) ? QStringLiteral("fits") : QStringLiteral("refused");
                 }),
        rebuildRow(QStringLiteral("40 formatting elements of 200 attributes, 46,000 paragraphs"), {},
                   [](qint64) { return "<p>" + tags("b", 40, 200) + QByteArray("<p>x").repeated(46000); }),
        rebuildRow(QStringLiteral("40 formatting elements of one attribute, paragraphs"), atCap,
                   [](qint64 size) { return filled("<p>" + tags("b", 40, 1), "<p>x", size); }),
        rebuildRow(QStringLiteral("40 formatting elements in a table, fostered text"), atCap,
                   [](qint64 size) { return filled("<table>" + tags("b", 40, 1), "x<tr>", size); }),
        bytesRow(QStringLiteral("a page parsed twice, given one and a half parses' time"), {},
                 [](qint64) { return QByteArray("<b>").repeated(400) + QByteArray(1200000, 'x'); },
                 secondParseGivenWhatTheFirstLeft),
    };
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    return BenchRows::run(rows());
}
