#pragma once

#include <QXmlStreamEntityResolver>

// HTML's named character references (&nbsp;, &copy;, &fjlig;…) for an XML reader, as the engine
// reads them in XHTML: the reader asks for a name only when the document declares no entity of
// it. Each comes back as character references, so it is always text, never markup.
class HtmlEntityResolver : public QXmlStreamEntityResolver
{
public:
    QString resolveUndeclaredEntity(const QString &name) override;
};
