/*
 * Reduces a Content-Type header to the parts the web cache keeps. mediaType and charset each read
 * only the first type before a comma, and essence rebuilds the two into one header that parses
 * back to the same pair.
 */
#include "ContentType_p.h"

#include <QList>

#include <algorithm>

QByteArray ContentType::mediaType(const QByteArray &contentType)
{
    // Cut at whichever of ';' or ',' comes first; with neither, end is the size and the whole
    // header is taken.
    const int end = int(std::find_if(contentType.cbegin(), contentType.cend(),
                                     [](char c) { return c == ';' || c == ','; })
                        - contentType.cbegin());
    return contentType.left(end).trimmed().toLower();
}

QByteArray ContentType::charset(const QByteArray &contentType)
{
    const int first = contentType.indexOf(',');
    const QByteArray type = first < 0 ? contentType : contentType.left(first);
    for (const QByteArray &parameter : type.split(';').mid(1)) {
        const int equals = parameter.indexOf('=');
        if (equals > 0 && parameter.left(equals).trimmed().toLower() == "charset") {
            QByteArray value = parameter.mid(equals + 1).trimmed();
            // Example: charset="utf-8" gives utf-8, while a lone or mismatched quote such as
            // "utf-8' stays as it is.
            if (value.size() >= 2 && (value.startsWith('"') || value.startsWith('\'')) && value.endsWith(value.at(0)))
                value = value.mid(1, value.size() - 2);
            return value;
        }
    }
    return QByteArray();
}

QByteArray ContentType::essence(const QByteArray &contentType)
{
    const QByteArray set = charset(contentType);
    if (set.isEmpty())
        return mediaType(contentType);
    // Quoted where, bare, it would read back otherwise: blanks around it, or quotes.
    const bool quoted = set.trimmed() != set
                        || (set.size() >= 2 && (set.startsWith('"') || set.startsWith('\'')) && set.endsWith(set.at(0)));
    return mediaType(contentType) + "; charset=" + (quoted ? '"' + set + '"' : set);
}
