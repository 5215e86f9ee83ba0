// What XmlBounds costs on what a host may send, and what the DOM it guards costs per node.
//   ./bench/bench_base_XmlReaders [part of a row's name]
// The check reads a SOAP answer's bytes; its rows run at the SOAP reply cap (64 MiB) and at a
// quarter of it, where the input comes in any size. The DOM rows parse some 200,000 nodes of
// one kind (XmlBounds::MaxNodes) and give the resident memory they add per node.

#include "BenchRows.h"

#include <base/XmlBounds.h>

#include <HostileBodies.h>

#include <QDomDocument>
#include <QTextCodec>

namespace {

constexpr qint64 SoapCap = qint64(64) * 1024 * 1024;

QString outcome(const QString &problem)
{
    return problem.isEmpty() ? QStringLiteral("passed") : QStringLiteral("refused: ") + problem.left(60);
}

QString check(const QByteArray &input)
{
    return outcome(XmlBounds::problem(input));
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

BenchRow domCost(const char *kind, const QByteArray &unit, int units, bool namespaces)
{
    return {QStringLiteral("DOM, %1%2").arg(kind, namespaces ? ", namespaces" : ""),
            [unit, units] { return "<r xmlns:p=\"urn:x\">" + unit.repeated(units) + "</r>"; },
            [namespaces](const QByteArray &input) {
                const long before = BenchRows::residentKiB();
                QDomDocument document;
                if (!document.setContent(input, namespaces))
                    return QStringLiteral("not read");
                const double added = (BenchRows::residentKiB() - before) * 1024.0;
                const int nodes = domNodes(document);
                return QStringLiteral("%1 nodes, %2 MB, %3 B/node")
                    .arg(nodes)
                    .arg(added / 1e6, 0, 'f', 1)
                    .arg(added / nodes, 0, 'f', 0);
            }};
}

QVector<BenchRow> rows()
{
    using namespace HostileBodies;
    QVector<BenchRow> rows;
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

    rows << BenchRow{QStringLiteral("check, declaration of 64,000 words \"encoding\""),
                     [] { return xml(EncodingWords, SoapAnswer, "v", 64000 * 9); }, check};
    for (const qint64 size : {SoapCap / 4, SoapCap}) {
        const QString at = size == SoapCap ? QStringLiteral("at the cap") : QStringLiteral("at a quarter");
        rows << BenchRow{QStringLiteral("check, return value of text, %1").arg(at),
                         [size] { return answer(QByteArray(int(size), 'A')); }, check}
             << BenchRow{QStringLiteral("check, declared GBK, Chinese return value, %1").arg(at),
                         [size] {
                             const QByteArray chinese = QTextCodec::codecForName("GBK")->fromUnicode(
                                 QStringLiteral("号码"));
                             return answer(chinese.repeated(int(size / 4)),
                                           "<?xml version=\"1.0\" encoding=\"GBK\"?>");
                         },
                         check}
             << BenchRow{QStringLiteral("check, declaration of words \"encoding\", %1").arg(at),
                         [size] { return xml(EncodingWords, SoapAnswer, "v", size); }, check}
             << BenchRow{QStringLiteral("check, empty elements, %1").arg(at),
                         [size] { return xml(ManyElements, SoapAnswer, "v", size); }, check}
             << BenchRow{QStringLiteral("check, one element of attributes, %1").arg(at),
                         [size] { return xml(WideElement, SoapAnswer, "v", size); }, check};
    }
    rows << BenchRow{QStringLiteral("check, as many nodes as admitted"),
                     [] { return xml(AtTheLimits, SoapAnswer); }, check};
    return rows;
}

} // namespace

int main(int argc, char *argv[])
{
    return BenchRows::run(argc, argv, rows());
}
