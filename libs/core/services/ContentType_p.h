#pragma once

#include <QByteArray>

// A reply's "Content-Type" as the web panels read it: the media type and the character set of
// the first type it names (a header given twice is joined by a comma); any other parameter
// counts for nothing.
class ContentType
{
public:
    // The media type, in lower case: up to its parameters or the next type.
    static QByteArray mediaType(const QByteArray &contentType);
    // The "charset" parameter's value, without the quotes around it; empty for none.
    static QByteArray charset(const QByteArray &contentType);
    // The media type and the set alone, written so that both read back as they were: what the
    // web cache keeps of a page's reply.
    static QByteArray essence(const QByteArray &contentType);
};
