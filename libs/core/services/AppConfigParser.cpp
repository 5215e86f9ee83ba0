/*
 * Parses configuration text and keeps the version range given by the root element's first child.
 */
#include "AppConfigParser.h"

#include "ConfigDocument_p.h"

#include <QDomDocument>
#include <QDomElement>

bool AppConfigParser::readConfig(const QString &text)
{
    QDomDocument document;
    if (!ConfigDocument::parse(text, document))
        return false;
    parseConfigElement(document.documentElement());
    return true;
}

void AppConfigParser::parseConfigElement(const QDomElement &root)
{
    // Only the first child counts: if it is not an element, toElement() gives a null element with
    // an empty tag name, so nothing is read.
    const QDomElement info = root.firstChild().toElement();
    if (info.tagName() != QLatin1String("versioninfo"))
        return;
    m_minVersion = info.attribute(QStringLiteral("minver"));
    m_maxVersion = info.attribute(QStringLiteral("maxver"));
}
