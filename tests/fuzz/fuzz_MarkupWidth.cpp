// A reply's body as a web panel's engine would parse it: the first byte even reads the rest as
// HTML, odd as XML (MarkupWidth::fits). Where Qt's streaming reader reads the XML whole (well
// formed, no document type), the count agrees with it: the body fits exactly when none of its
// elements holds more than MarkupWidth::MaxAttributes attributes.

#include "FuzzSupport.h"

#include <core/services/MarkupWidth_p.h>

#include <QXmlStreamReader>

namespace {

// The most attributes Qt's reader gives one element of xml (namespace declarations counted);
// -1 where it cannot read xml whole or xml has a document type.
int widestElement(const QByteArray &xml)
{
    QXmlStreamReader reader(xml);
    reader.setNamespaceProcessing(false);
    int widest = 0;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::DTD)
            return -1;
        if (token == QXmlStreamReader::StartElement)
            widest = qMax(widest, reader.attributes().size());
    }
    return reader.hasError() ? -1 : widest;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const bool xml = data[0] % 2 == 1;
    const QByteArray body = FuzzSupport::bytes(data + 1, size - 1);
    const bool fits = MarkupWidth::fits(body, xml ? "text/xml" : "text/html");
    if (xml) {
        const int widest = widestElement(body);
        if (widest >= 0)
            FUZZ_CHECK(fits == (widest <= MarkupWidth::MaxAttributes));
    }
    return 0;
}
