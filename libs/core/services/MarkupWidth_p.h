#pragma once

#include <QByteArray>

// How many attributes the engine's markup parsers would give one element of a reply's body,
// counted in one pass over its bytes (in an encoding that keeps ASCII as it is). Both parsers
// compare each attribute of an element with every one before it: n attributes cost n * n / 2
// comparisons on the window's thread, and one element of 85,000 holds it 10 to 20 s (HTML
// twice as long as XML); HTML's tokenizer reads an end tag's attributes alike. An XML
// document type's attribute defaults ("<!ATTLIST") are added to every element of the name
// they are declared for the same way: 3,000 of them on 200 elements, a body of 80 KB, 5 s;
// 256 of them on 1 MiB of elements "<a/>", 30 s.
//
// The count reads as the parsers do, where that decides which "<" begins an element: HTML's
// comments end at "-->" or "--!>" (at once after "<!-->" and "<!--->"), its bogus comments
// and declarations at their first ">", the text of "script", "style", "textarea", "title",
// "xmp", "iframe" and "noframes" at the first end tag of that name and that of "plaintext"
// never, outside SVG and MathML content (inside it such text is markup; it is surely left
// once every "svg" and "math" begun was ended by its end tag and neither a start tag in an
// integration point nor a CDATA section came inside them) and before any "select" or
// "frameset" begins (where it reads on as markup);
// XML's comments end at "-->", CDATA sections at "]]>", processing instructions at "?>", and
// declarations at their ">" (or a document type's internal subset at its "["), their quoted
// literals skipped whole. A body is refused that holds "<" in a declaration's literal (no
// identifier, default or value of text does), declares a general entity of markup (the
// parser makes it anew at each reference), declares an entity and refers to "<" by number, or
// names an XSLT style sheet (which the engine applies, writing any number of attributes). It
// never skips further than the parser does, so it finds every element the parser finds, and
// perhaps more.
class MarkupWidth
{
public:
    // On one element, the defaults its document type declares counted with its own. The
    // widest elements of ordinary pages hold a few dozen (an image or form field with its data
    // attributes, an SVG root with its namespace declarations: 15 to 40). A body of 4 MiB of
    // elements of 256 each takes the engine less time (1.1 s for HTML, 1.3 s for XML, on a
    // busy machine) than one of elements of four (5.9 s).
    static constexpr int MaxAttributes = 256;
    // The comparisons of a body's elements' attributes, n * n summed over its elements, per
    // byte of the body (and one element at the cap more). An explicit attribute takes at
    // least 2 bytes, so an element at the cap costs at most this per byte of its own: only
    // defaults, declared once and given to many elements, cost more.
    static constexpr int MaxWorkPerByte = MaxAttributes / 2;
    // The attributes of a body's elements, summed, per byte of the body (and one element at
    // the cap more): what explicit attributes of 2 bytes reach. Defaults within the work bound
    // would still give every element of "<a/>" 22, and the engine makes each one.
    static constexpr int BytesPerAttribute = 2;

    // Whether no element of body, read by the parser the content type (the reply's
    // "Content-Type" header) chooses, holds more than MaxAttributes attributes, nor all its
    // elements more comparisons or attributes than its bytes allow. A type naming
    // XML or XSL (text/xml, application/xhtml+xml, image/svg+xml…) is read as XML, one naming HTML as
    // HTML; the first type of several counts. Plain text, style sheets, scripts and JSON are no
    // markup and fit. A page archive (MHTML) never fits: its parts may be encoded. A missing
    // type (a file of the cache the engine knows no type for, a host that names none) and any
    // other, which the engine may read the body's first bytes for, are read both ways, unless
    // the body begins as a sniffer finds HTML (then as HTML).
    static bool fits(const QByteArray &body, const QByteArray &contentType);
};
