#include "HostileCheck.h"

#include <QDesktopServices>

namespace {
const char *const LocalSchemes[] = {"file", "smb"};
} // namespace

HostileCheck::HostileCheck()
{
    m_richText.watch(m_answerer);
    for (const char *scheme : LocalSchemes)
        QDesktopServices::setUrlHandler(QLatin1String(scheme), this, "open");
    m_clock.start();
}

HostileCheck::~HostileCheck()
{
    for (const char *scheme : LocalSchemes)
        QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
}

QStringList HostileCheck::findings() const
{
    QStringList found = m_richText.findings();
    for (const QUrl &url : m_opened)
        found << QStringLiteral("opened ") + url.toString();
    found << m_writes.changes();
    return found;
}
