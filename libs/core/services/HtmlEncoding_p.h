#pragma once

#include "HtmlCharset_p.h"

#include <QByteArray>
#include <QString>

// The text of an HTML page as the panels' engine decodes it: by its byte-order mark (UTF-8,
// UTF-16, UTF-32), else by the character set of the reply's content type, else by the one its
// first 1,024 bytes declare in a "meta" tag (read as HTML's pre-scan reads it), else as
// windows-1252. A set the engine does not know (HtmlCharset) is passed over as it passes it over.
class HtmlEncoding
{
public:
    struct Decoded
    {
        QString text;
        // The set the engine decodes the page with.
        HtmlCharset charset;
    };

    static Decoded read(const QByteArray &body, const QByteArray &replyCharset);
    static QString decode(const QByteArray &body, const QByteArray &replyCharset);
    // The character set a "meta" tag of body's first 1,024 bytes declares; empty for none.
    static QByteArray declared(const QByteArray &body);
};
