#pragma once

#include "HtmlCharset_p.h"

#include <QByteArray>
#include <QString>

#include <atomic>

// The text of an HTML page as the panels' engine decodes it: by its byte-order mark (UTF-8,
// UTF-16, UTF-32), else by the character set of the reply's content type, else by the one a
// "meta" tag declares in its first 1,024 bytes or on past them while its head lasts (read as
// HTML's pre-scan reads it, in time and memory linear in body; x-user-defined there as
// windows-1252), else as windows-1252. A set the engine does not know (HtmlCharset) is passed
// over as it passes it over. Once cancelled the
// pre-scan finds nothing, and what comes back is for no one.
class HtmlEncoding
{
public:
    struct Decoded
    {
        QString text;
        // The set the engine decodes the page with.
        HtmlCharset charset;
    };

    static Decoded read(const QByteArray &body, const QByteArray &replyCharset, const std::atomic_bool &cancelled);
    static QString decode(const QByteArray &body, const QByteArray &replyCharset, const std::atomic_bool &cancelled);
    // The character set a "meta" tag declares in body's first 1,024 bytes, or past them while
    // its head lasts; empty for none, or once cancelled.
    static QByteArray declared(const QByteArray &body, const std::atomic_bool &cancelled);
};
