#pragma once

#include "BrowserStandIn.h"
#include "DialogAnswerer.h"
#include "OutsideWrites.h"
#include "RichTextCheck.h"

#include <QObject>
#include <QStringList>

// What a test checks around a page's action against a hostile service. While it lives it
// answers the dialogs the action opens (queued answers on answerer(), else it rejects them),
// takes the local and network-share links the desktop would open (file:, smb:), points HOME
// at a fresh folder. findings() then lists every fault: server text shown
// as markup (in the answered dialogs and the widgets shown now), a link opened, a file
// written outside the test's own folders.
class HostileCheck : public QObject
{
    Q_OBJECT

public:
    HostileCheck();
    ~HostileCheck() override;

    DialogAnswerer &answerer() { return m_answerer; }
    QString home() const { return m_writes.home(); }
    QStringList findings() const;

    // Delivers the events and due timers that code under test left queued, without waiting
    // for more to come.
    static void settle();

private:
    OutsideWrites m_writes;
    RichTextCheck m_richText;
    DialogAnswerer m_answerer;
    BrowserStandIn m_browser;
};
