/*
 * Snapshots the window's focus widget; unmoved() compares it with the current one.
 */
#include "FocusMark.h"

FocusMark::FocusMark(const QWidget *widget)
    : m_window(widget->window())
    , m_focus(widget->window()->focusWidget())
{
}

bool FocusMark::unmoved() const
{
    // A null window, as in a default mark, reads as moved.
    return m_window && m_window->focusWidget() == m_focus.data();
}
