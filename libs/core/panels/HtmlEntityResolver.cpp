/*
 * Resolves an entity name by binary search of kHtmlEntities and returns that entry's references
 * read as Latin-1. It returns an empty string when the name is unknown or the parse is cancelled.
 */
#include "HtmlEntityResolver_p.h"

#include "HtmlEntities.h"

#include <algorithm>
#include <cstring>
#include <iterator>

QString HtmlEntityResolver::resolveUndeclaredEntity(const QString &name)
{
    if (m_cancelled.load())
        return QString();
    const QByteArray key = name.toUtf8();
    // lower_bound needs kHtmlEntities sorted by strcmp order of names. It gives the first entry
    // not below the key, so an exact match is still checked.
    const auto found = std::lower_bound(std::begin(kHtmlEntities), std::end(kHtmlEntities), key,
                                        [](const HtmlEntity &entity, const QByteArray &name) {
                                            return std::strcmp(entity.name, name.constData()) < 0;
                                        });
    if (found == std::end(kHtmlEntities) || key != found->name)
        return QString();
    return QString::fromLatin1(found->references);
}
