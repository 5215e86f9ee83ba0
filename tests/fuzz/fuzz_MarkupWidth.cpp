// A reply's body as a web panel's engine would parse it: the first byte even reads the rest as
// HTML, odd as XML (MarkupWidth::fits). Where Qt's streaming reader reads the XML whole, the
// count agrees with it: without a document type, the body fits exactly when none of its
// elements holds more than MarkupWidth::MaxAttributes attributes; with one, whose attribute
// defaults the reader adds to the elements of their name, it does not fit where one holds more.

#include "FuzzSupport.h"

#include <core/services/MarkupWidth_p.h>

#include <QXmlStreamReader>

namespace {

struct Widest
{
    // The most attributes Qt's reader gives one element (namespace declarations and the
    // document type's defaults counted); -1 where it cannot read the XML whole.
    int attributes = 0;
    bool documentType = false;
};

Widest widestElement(const QByteArray &xml)
{
    QXmlStreamReader reader(xml);
    reader.setNamespaceProcessing(false);
    Widest widest;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::DTD)
            widest.documentType = true;
        if (token == QXmlStreamReader::StartElement)
            widest.attributes = qMax(widest.attributes, reader.attributes().size());
    }
    if (reader.hasError())
        widest.attributes = -1;
    return widest;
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
        const Widest widest = widestElement(body);
        if (widest.attributes >= 0 && !widest.documentType)
            FUZZ_CHECK(fits == (widest.attributes <= MarkupWidth::MaxAttributes));
        if (widest.attributes > MarkupWidth::MaxAttributes)
            FUZZ_CHECK(!fits);
    }
    return 0;
}
