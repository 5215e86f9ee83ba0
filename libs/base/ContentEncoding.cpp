/*
 * Splits a Content-Encoding value at commas, then lowercases and trims each coding, and answers
 * whether any of them is one of the compressing names.
 */
#include "ContentEncoding.h"

#include <QByteArray>
#include <QList>

#include <algorithm>
#include <iterator>

bool ContentEncoding::isCompressed(const QByteArray &contentEncoding)
{
    static const char *const compressing[] = {"gzip", "x-gzip", "deflate", "compress",
                                              "x-compress", "br", "zstd"};
    // An empty value splits into one empty coding, which matches no name, so a reply without the
    // header is not compressed.
    const QList<QByteArray> codings = contentEncoding.toLower().split(',');
    return std::any_of(codings.cbegin(), codings.cend(), [](const QByteArray &coding) {
        const QByteArray name = coding.trimmed();
        return std::find(std::cbegin(compressing), std::cend(compressing), name)
               != std::cend(compressing);
    });
}
