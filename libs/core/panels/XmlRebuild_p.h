#pragma once

#include <QByteArray>

#include <atomic>
#include <optional>

// An XML body a web panel received (XHTML, SVG, any XML), parsed by the program and written
// anew, so that the engine parses only what the program wrote.
class XmlRebuild
{
public:
    struct Bounds
    {
        // Elements of the document, those that entities make counted.
        int maxElements;
        // Attributes of one element, its namespace declarations and the defaults its document
        // type declares counted.
        int maxAttributes;
        // Elements open at once.
        int maxDepth;
    };

    // body parsed as XML (decoded by its byte-order mark, else replyCharset when not empty and
    // known, else its encoding declaration, else inheritedCharset, the set the engine gives the
    // page of a frame that names none, when not empty, else UTF-8) and written anew as UTF-8 without a
    // document type declaration, comments or processing instructions (a style sheet's among
    // them): elements with their prefixes and namespace declarations as they came, each
    // attribute once with the defaults the internal subset declares written out, text and
    // CDATA sections as text, internal entities expanded and HTML's named character
    // references (&nbsp; …) read as the engine reads them in XHTML; an external entity is
    // never fetched and stands for nothing. Nothing when body is not well formed, passes a
    // bound, or once cancelled; nor when its elements pass one for every 4 bytes of body, or
    // its attributes one for every 2 bytes (and maxAttributes more), which none written out in
    // body pass (only entities and declared defaults make more), or the document written would
    // pass 8 bytes for each of body's, and 1 MiB more (what escaping its text may cost). Time and memory in proportion to body (XmlReaderWork). Blocking; for a worker
    // thread. The characters the reader read at most, those it read again counted, go to
    // readCharacters when given.
    static std::optional<QByteArray> rebuild(const QByteArray &body, const QByteArray &replyCharset,
                                             const Bounds &bounds, const std::atomic_bool &cancelled,
                                             qint64 *readCharacters = nullptr,
                                             const QByteArray &inheritedCharset = QByteArray());
};
