// A panel's page parsed and written anew: the first byte even reads the rest as HTML
// (HtmlRebuild), odd as XML (XmlRebuild). What the program wrote, parsed again by the same kind
// of parser, holds no more elements, attributes on one element or depth than MarkupBounds; an
// HTML page it admitted has no tag, wherever one may begin, of more attributes than that, so the
// parser compares at most MaxAttributes / 2 pairs of attribute names a byte.

#include "FuzzSupport.h"

#include <core/services/HtmlRebuild_p.h>
#include <core/services/MarkupBounds_p.h>
#include <core/services/XmlRebuild_p.h>

#include <QXmlStreamReader>

#include <gumbo.h>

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

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// The most attributes HTML's tag states read in a tag begun at any "<" and a letter, each tag
// read on its own to its end.
int widestTag(const QByteArray &page)
{
    int widest = 0;
    const int size = page.size();
    for (int start = 0; start + 1 < size; ++start) {
        if (page.at(start) != '<')
            continue;
        int p = start + 1;
        if (page.at(p) == '/')
            ++p;
        if (p >= size || !std::isalpha(uchar(page.at(p))))
            continue;
        while (p < size && !isSpace(page.at(p)) && page.at(p) != '/' && page.at(p) != '>')
            ++p;
        int count = 0;
        while (p < size && page.at(p) != '>') {
            if (isSpace(page.at(p)) || page.at(p) == '/') {
                ++p;
                continue;
            }
            // A name, to a space, "/", ">" or "=" after its first character.
            ++count;
            ++p;
            while (p < size && !isSpace(page.at(p)) && page.at(p) != '/' && page.at(p) != '>' && page.at(p) != '=')
                ++p;
            while (p < size && isSpace(page.at(p)))
                ++p;
            if (p >= size || page.at(p) != '=')
                continue;
            ++p;
            while (p < size && isSpace(page.at(p)))
                ++p;
            if (p < size && (page.at(p) == '"' || page.at(p) == '\'')) {
                const int close = page.indexOf(page.at(p), p + 1);
                p = close < 0 ? size : close + 1;
            } else {
                while (p < size && !isSpace(page.at(p)) && page.at(p) != '>')
                    ++p;
            }
        }
        widest = qMax(widest, count);
    }
    return widest;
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
    // Read as UTF-8, so that the bytes the tag count reads are those the parser reads.
    const QByteArray utf8 = QString::fromUtf8(body).toUtf8();
    const std::optional<QByteArray> written = HtmlRebuild::rebuildUtf8(utf8, cancelled);
    if (written) {
        FUZZ_CHECK(widestTag(utf8) <= MarkupBounds::MaxAttributes);
        checkWithinBounds(htmlShape(*written));
    }
    return 0;
}
