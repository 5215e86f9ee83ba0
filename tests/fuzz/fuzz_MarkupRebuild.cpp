// A panel's page parsed and written anew: the first byte even reads the rest as HTML
// (HtmlRebuild), odd as XML (XmlRebuild). What the program wrote, parsed again by the same kind
// of parser, holds no more elements, attributes on one element or depth than MarkupBounds; an
// HTML page's rebuild takes at most twice the processor time the parse may take (1 s and 1
// microsecond a byte: HtmlRebuild::ParseTimeNs, ParseTimeNsPerByte).

#include "FuzzSupport.h"

#include <core/panels/HtmlRebuild_p.h>
#include <core/panels/MarkupBounds_p.h>
#include <core/panels/XmlRebuild_p.h>

#include <QXmlStreamReader>

#include <gumbo.h>

#include <ctime>
#include <vector>

namespace {

struct Shape
{
    int elements = 0;
    int attributes = 0;
    int depth = 0;
};

void checkWithinBounds(const Shape &shape)
{
    FUZZ_CHECK(shape.elements <= MarkupBounds::MaxElements);
    FUZZ_CHECK(shape.attributes <= MarkupBounds::MaxAttributes);
    FUZZ_CHECK(shape.depth <= MarkupBounds::MaxDepth);
}

Shape htmlShape(const QByteArray &html)
{
    GumboOutput *output = gumbo_parse_with_options(&kGumboDefaultOptions, html.constData(), size_t(html.size()));
    Shape shape;
    std::vector<std::pair<const GumboNode *, int>> open{{output->document, 0}};
    while (!open.empty()) {
        const auto [node, depth] = open.back();
        open.pop_back();
        const GumboVector *children = &node->v.document.children;
        if (node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE) {
            ++shape.elements;
            shape.attributes = qMax(shape.attributes, int(node->v.element.attributes.length));
            shape.depth = qMax(shape.depth, depth);
            children = &node->v.element.children;
        } else if (node->type != GUMBO_NODE_DOCUMENT) {
            continue;
        }
        for (unsigned i = 0; i < children->length; ++i)
            open.emplace_back(static_cast<const GumboNode *>(children->data[i]), depth + 1);
    }
    // Freed only when shallow: the parser frees by recursing.
    if (shape.depth <= MarkupBounds::MaxDepth)
        gumbo_destroy_output(&kGumboDefaultOptions, output);
    return shape;
}

Shape xmlShape(const QByteArray &xml)
{
    QXmlStreamReader reader(xml);
    Shape shape;
    int depth = 0;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++shape.elements;
            shape.depth = qMax(shape.depth, ++depth);
            shape.attributes = qMax(shape.attributes, reader.attributes().size());
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    // What was written is well formed.
    FUZZ_CHECK(!reader.hasError());
    return shape;
}

qint64 threadTimeNs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const bool xml = data[0] % 2 == 1;
    const QByteArray body = FuzzSupport::bytes(data + 1, size - 1);
    const std::atomic_bool cancelled{false};
    if (xml) {
        const std::optional<QByteArray> written = XmlRebuild::rebuild(
            body, QByteArray(), {MarkupBounds::MaxElements, MarkupBounds::MaxAttributes, MarkupBounds::MaxDepth}, cancelled);
        if (written)
            checkWithinBounds(xmlShape(*written));
        return 0;
    }
    const qint64 start = threadTimeNs();
    const std::optional<QByteArray> written = HtmlRebuild::rebuild(body, QByteArray(), cancelled);
    // The parse is left once past its share; the rest (decoding, the writing) is linear.
    FUZZ_CHECK(threadTimeNs() - start
               <= 2 * (HtmlRebuild::ParseTimeNs + HtmlRebuild::ParseTimeNsPerByte * qint64(body.size())));
    if (written)
        checkWithinBounds(htmlShape(*written));
    return 0;
}
