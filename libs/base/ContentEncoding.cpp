#include "ContentEncoding.h"

#include <QByteArray>

bool ContentEncoding::isIdentity(const QByteArray &contentEncoding)
{
    const QByteArray value = contentEncoding.trimmed().toLower();
    return value.isEmpty() || value == Identity;
}
