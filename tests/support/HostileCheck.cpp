#include "HostileCheck.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDesktopServices>

namespace {
const char *const LocalSchemes[] = {"file", "smb"};
} // namespace

HostileCheck::HostileCheck()
{
    m_richText.watch(m_answerer);
    for (const char *scheme : LocalSchemes)
        QDesktopServices::setUrlHandler(QLatin1String(scheme), &m_browser, "open");
}

HostileCheck::~HostileCheck()
{
    for (const char *scheme : LocalSchemes)
        QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
}

QStringList HostileCheck::findings() const
{
    QStringList found = m_richText.findings();
    for (const QUrl &url : m_browser.opened)
        found << QStringLiteral("opened ") + url.toString();
    found << m_writes.changes();
    return found;
}

void HostileCheck::settle()
{
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    // At most 100 rounds, ending early once a round handles nothing; widgets released by
    // deleteLater go first in each round.
    for (int round = 0; round < 100; ++round) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (!dispatcher->processEvents(QEventLoop::AllEvents))
            break;
    }
}
