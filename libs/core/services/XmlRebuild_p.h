#pragma once

#include <QByteArray>

#include <atomic>
#include <optional>

class XmlRebuild {
public:
    struct Bounds { int maxElements; int maxAttributes; int maxDepth; };
    // body parsed as XML (decoded by its byte-order mark, else replyCharset when not empty, else its
    // encoding declaration, else UTF-8) and written anew as UTF-8 without a document type
    // declaration and without a processing instruction naming a style sheet; nothing when it is
    // not well formed or passes a bound. HTML's named entities (&nbsp; …) are read in XHTML.
    static std::optional<QByteArray> rebuild(const QByteArray &body, const QByteArray &replyCharset,
                                             const Bounds &bounds, const std::atomic_bool &cancelled);
};
