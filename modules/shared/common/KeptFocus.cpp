/*
 * Keeps where Qt sent a disabled widget's focus in a KeptFocus object parented to that widget;
 * unmoved() reads that object and deletes it, and enable() gives the focus back only when it
 * answers true.
 */
#include "KeptFocus.h"

#include <QWidget>

KeptFocus::KeptFocus(QWidget *widget)
    : QObject(widget)
{
}

KeptFocus *KeptFocus::of(const QWidget *widget)
{
    return widget->findChild<KeptFocus *>(QString(), Qt::FindDirectChildrenOnly);
}

bool KeptFocus::isIn(const QWidget *widget)
{
    const QWidget *focus = widget->window()->focusWidget();
    return focus && (focus == widget || widget->isAncestorOf(focus));
}

void KeptFocus::disable(QWidget *widget)
{
    // Read before disabling, since disabling moves the focus out of widget.
    const bool had = isIn(widget);
    widget->setEnabled(false);
    if (!had)
        return;
    // An existing mark is reused, so a second disable leaves one mark, holding the newer target.
    KeptFocus *kept = of(widget);
    if (!kept)
        kept = new KeptFocus(widget);
    kept->m_wentTo = widget->window()->focusWidget();
}

bool KeptFocus::unmoved(QWidget *widget)
{
    KeptFocus *kept = of(widget);
    if (!kept)
        return false;
    const QWidget *wentTo = kept->m_wentTo.data();
    // Deleted on every check, so a second unmoved() without a new disable() answers false.
    delete kept;
    return isIn(widget) || widget->window()->focusWidget() == wentTo;
}

void KeptFocus::enable(QWidget *widget)
{
    widget->setEnabled(true);
    if (unmoved(widget))
        widget->setFocus(Qt::OtherFocusReason);
}
