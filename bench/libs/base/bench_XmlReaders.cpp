// What XmlBounds costs on what a host may send, and what the DOM it guards costs per node,
// each row in a process of its own (BenchRows.h):
//   ./bench/bench_base_XmlReaders [part of a row's name]
// The check reads a SOAP answer's bytes; its rows run at the SOAP reply cap (64 MiB) and at a
// quarter of it, where the input comes in any size. The DOM rows parse some 200,000 nodes of
// one kind (XmlBounds::MaxNodes) and give the resident memory they add per node.

#include "BenchRows.h"

#include <base/XmlBounds.h>

#include <HostileBodies.h>

#include <QDomDocument>
#include <QTextCodec>

using namespace BenchRows;

namespace {

constexpr qint64 SoapCap = qint64(64) * 1024 * 1024;

QString check(const QByteArray &input)
{
    const QString problem = XmlBounds::problem(input);
    return problem.isEmpty() ? QStringLiteral("passed") : QStringLiteral("refused: ") + problem.left(60);
}

// XmlBounds::problem on the input make builds, at sizes.
Row checkRow(const QString &name, const QVector<qint64> &sizes, const std::function<QByteArray(qint64)> &make)
{
    return bytesRow(QStringLiteral("check, ") + name, sizes, make, check);
}

// A service's answer whose return value is value, after declaration.
QByteArray answer(const QByteArray &value, const QByteArray &declaration = "<?xml version=\"1.0\"?>")
{
    return declaration + "<E:Envelope xmlns:E=\"http://schemas.xmlsoap.org/soap/envelope/\"><E:Body>"
                         "<n:Response xmlns:n=\"urn:x\"><return>"
           + value + "</return></n:Response></E:Body></E:Envelope>";
}

// The nodes below parent, attributes included.
int domNodes(const QDomNode &parent)
{
    int nodes = 0;
    for (QDomNode node = parent.firstChild(); !node.isNull(); node = node.nextSibling())
        nodes += 1 + node.attributes().count() + domNodes(node);
    return nodes;
}

// The DOM of units (a count) copies of unit: the resident memory it adds per node.
Row domCost(const char *kind, const QByteArray &unit, qint64 units, bool namespaces)
{
    return bytesRow(
        QStringLiteral("DOM, %1%2").arg(kind, namespaces ? ", namespaces" : ""), {units},
        [unit](qint64 count) { return "<r xmlns:p=\"urn:x\">" + unit.repeated(int(count)) + "</r>"; },
        [namespaces](const QByteArray &input) {
            const long before = residentKiB();
            QDomDocument document;
            if (!document.setContent(input, namespaces))
                return QStringLiteral("not read");
            const double added = (residentKiB() - before) * 1024.0;
            const int nodes = domNodes(document);
            return QStringLiteral("%1 nodes, %2 MB, %3 B/node")
                .arg(nodes)
                .arg(added / 1e6, 0, 'f', 1)
                .arg(added / nodes, 0, 'f', 0);
        });
}

QVector<Row> rows()
{
    using namespace HostileBodies;
    QVector<Row> rows;
    QByteArray wide("<a");
    for (int i = 0; i < XmlBounds::MaxAttributes; ++i)
        wide += " b" + QByteArray::number(i) + "=\"\"";
    wide += "/>";
    for (const bool namespaces : {false, true}) {
        rows << domCost("empty elements", "<a/>", 200000, namespaces)
             << domCost("elements holding a text", "<a>x</a>", 100000, namespaces)
             << domCost("elements of one attribute", "<a b=\"\"/>", 100000, namespaces)
             << domCost("elements of four attributes", "<a b=\"\" c=\"\" d=\"\" e=\"\"/>", 40000, namespaces)
             << domCost("elements of 64 attributes", wide, 3000, namespaces)
             << domCost("comments", "<!---->", 200000, namespaces)
             << domCost("CDATA sections", "<![CDATA[]]>", 200000, namespaces)
             << domCost("processing instructions", "<?p?>", 200000, namespaces)
             << domCost("elements of a prefix", "<p:a/>", 200000, namespaces)
             << domCost("elements declaring a namespace", "<q:a xmlns:q=\"u\"/>", 100000, namespaces);
    }

    const QVector<qint64> atCap{SoapCap / 4, SoapCap};
    rows << checkRow(QStringLiteral("return value of text"), atCap,
                     [](qint64 size) { return answer(QByteArray(int(size), 'A')); })
         << checkRow(QStringLiteral("declared GBK, Chinese return value"), atCap,
                     [](qint64 size) {
                         const QByteArray chinese = QTextCodec::codecForName("GBK")->fromUnicode(
                             QStringLiteral("号码"));
                         return answer(chinese.repeated(int(size / 4)), "<?xml version=\"1.0\" encoding=\"GBK\"?>");
                     })
         // Also at 64,000 words.
         << checkRow(QStringLiteral("declaration of words \"encoding\""), {64000 * 9, SoapCap / 4, SoapCap},
                     [](qint64 size) { return xml(EncodingWords, SoapAnswer, "v", size); })
         << checkRow(QStringLiteral("empty elements"), atCap,
                     [](qint64 size) { return xml(ManyElements, SoapAnswer, "v", size); })
         << checkRow(QStringLiteral("one element of attributes"), atCap,
                     [](qint64 size) { return xml(WideElement, SoapAnswer, "v", size); })
         << checkRow(QStringLiteral("as many nodes as admitted"), {},
                     [](qint64) { return xml(AtTheLimits, SoapAnswer); });
    return rows;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    return BenchRows::run(rows());
}
