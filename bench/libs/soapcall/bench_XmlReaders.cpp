// What reading a service's answer costs (SoapMessage::setContent: the check, the DOM parser
// and the envelope), on answers a host may send, each row in a process of its own
// (BenchRows.h):
//   ./bench/bench_soapcall_XmlReaders [part of a row's name]
// Inputs that come in any size run at the SOAP reply cap (64 MiB) and at a quarter of it.

#include "BenchRows.h"

#include <base/XmlBounds.h>
#include <soapcall/SoapMessage.h>

#include <HostileBodies.h>

using namespace BenchRows;

namespace {

constexpr qint64 SoapCap = qint64(64) * 1024 * 1024;

QString read(const QByteArray &input)
{
    SoapMessage message;
    if (!message.setContent(input))
        return QStringLiteral("refused: ") + message.faultString().left(60);
    if (message.isFault())
        return QStringLiteral("read, fault string \"%1\"").arg(message.faultString().left(40));
    return QStringLiteral("read, return value of %1 characters").arg(message.returnValue().size());
}

// SoapMessage::setContent on the input make builds, at sizes.
Row readRow(const QString &name, const QVector<qint64> &sizes, const std::function<QByteArray(qint64)> &make)
{
    return bytesRow(name, sizes, make, read);
}

// A service's answer whose return value is value.
QByteArray answer(const QByteArray &value)
{
    return "<?xml version=\"1.0\"?><E:Envelope xmlns:E=\"http://schemas.xmlsoap.org/soap/envelope/\">"
           "<E:Body><n:Response xmlns:n=\"urn:x\"><return>"
           + value + "</return></n:Response></E:Body></E:Envelope>";
}

// count elements beside the return value, each declaring XmlBounds::MaxAttributes namespaces:
// what costs the namespace-aware DOM parser most within the limits.
QByteArray declarations(int count)
{
    QByteArray element("<w");
    for (int i = 0; i < XmlBounds::MaxAttributes; ++i)
        element += " xmlns:a" + QByteArray::number(i) + "=\"urn:x\"";
    element += "/>";
    const QByteArray body = answer("v");
    return body.left(body.indexOf("</n:Response>")) + element.repeated(count)
           + body.mid(body.indexOf("</n:Response>"));
}

QVector<Row> rows()
{
    using namespace HostileBodies;
    const QVector<qint64> atCap{SoapCap / 4, SoapCap};
    return {
        readRow(QStringLiteral("a small answer"), {}, [](qint64) { return answer("{\"rtnCode\":1,\"rs\":[]}"); }),
        readRow(QStringLiteral("a fault of a stack trace of 10,000 frames"), {},
                [](qint64) { return xml(LongestLists, SoapAnswer, "quota exceeded"); }),
        readRow(QStringLiteral("as many nodes as admitted"), {}, [](qint64) { return xml(AtTheLimits, SoapAnswer); }),
        readRow(QStringLiteral("elements declaring 64 namespaces, as many as admitted"), {},
                [](qint64) { return declarations(XmlBounds::MaxNodes / (XmlBounds::MaxAttributes + 1) - 1); }),
        readRow(QStringLiteral("declared x-gbk"), {}, [](qint64) { return xml(XGbkEncoding, SoapAnswer, "v"); }),
        readRow(QStringLiteral("return value of text"), atCap, [](qint64 size) { return answer(QByteArray(int(size), 'A')); }),
        // Also at 64,000 words.
        readRow(QStringLiteral("declaration of words \"encoding\""), {64000 * 9, SoapCap / 4, SoapCap},
                [](qint64 size) { return xml(EncodingWords, SoapAnswer, "v", size); }),
        readRow(QStringLiteral("empty elements"), atCap,
                [](qint64 size) { return xml(ManyElements, SoapAnswer, "v", size); }),
        readRow(QStringLiteral("one element of attributes"), atCap,
                [](qint64 size) { return xml(WideElement, SoapAnswer, "v", size); }),
    };
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    return BenchRows::run(rows());
}
