#pragma once

#include <QXmlStreamEntityResolver>

#include <atomic>

// HTML's named character references (&nbsp;, &copy;, &fjlig;…) for an XML reader, as the engine
// reads them in XHTML: the reader asks for a name only when the document declares no entity of
// it. Each comes back as character references, so it is always text, never markup. Once
// cancelled no name is known, so the reader ends at the next reference, even in a run of them
// that it reads as one text.
class HtmlEntityResolver : public QXmlStreamEntityResolver
{
public:
    explicit HtmlEntityResolver(const std::atomic_bool &cancelled) : m_cancelled(cancelled) {}

    QString resolveUndeclaredEntity(const QString &name) override;

private:
    const std::atomic_bool &m_cancelled;
};
