// What reading a service's answer costs (SoapMessage::setContent: the check, the DOM parser
// and the envelope), on answers a host may send.
//   ./bench/bench_soapcall_XmlReaders [part of a row's name]
// Inputs that come in any size run at the SOAP reply cap (64 MiB) and at a quarter of it.

#include "BenchRows.h"

#include <base/XmlBounds.h>
#include <soapcall/SoapMessage.h>

#include <HostileBodies.h>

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

QVector<BenchRow> rows()
{
    using namespace HostileBodies;
    QVector<BenchRow> rows{
        {QStringLiteral("a small answer"), [] { return answer("{\"rtnCode\":1,\"rs\":[]}"); }, read},
        {QStringLiteral("a fault of a stack trace of 10,000 frames"),
         [] { return xml(LongestLists, SoapAnswer, "quota exceeded"); }, read},
        {QStringLiteral("as many nodes as admitted"), [] { return xml(AtTheLimits, SoapAnswer); }, read},
        {QStringLiteral("elements declaring 64 namespaces, as many as admitted"),
         [] { return declarations(XmlBounds::MaxNodes / (XmlBounds::MaxAttributes + 1) - 1); }, read},
        {QStringLiteral("declared x-gbk"), [] { return xml(XGbkEncoding, SoapAnswer, "v"); }, read},
        {QStringLiteral("declaration of 64,000 words \"encoding\""),
         [] { return xml(EncodingWords, SoapAnswer, "v", 64000 * 9); }, read},
    };
    for (const qint64 size : {SoapCap / 4, SoapCap}) {
        const QString at = size == SoapCap ? QStringLiteral("at the cap") : QStringLiteral("at a quarter");
        rows << BenchRow{QStringLiteral("return value of text, %1").arg(at),
                         [size] { return answer(QByteArray(int(size), 'A')); }, read}
             << BenchRow{QStringLiteral("declaration of words \"encoding\", %1").arg(at),
                         [size] { return xml(EncodingWords, SoapAnswer, "v", size); }, read}
             << BenchRow{QStringLiteral("empty elements, %1").arg(at),
                         [size] { return xml(ManyElements, SoapAnswer, "v", size); }, read}
             << BenchRow{QStringLiteral("one element of attributes, %1").arg(at),
                         [size] { return xml(WideElement, SoapAnswer, "v", size); }, read};
    }
    return rows;
}

} // namespace

int main(int argc, char *argv[])
{
    return BenchRows::run(argc, argv, rows());
}
