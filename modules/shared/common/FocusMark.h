#pragma once

#include <QPointer>
#include <QWidget>

// Where a window's focus was when the user asked for something that comes later (a query's
// reply, a list read on a thread of its own, a row's download): what comes may move the focus
// (to the table it fills) only while it is still there, or the keys the user types meanwhile
// where they went next would go into the table. The focus counted is the window's, which stays
// while a dialog opened over it is active.
class FocusMark
{
public:
    // A mark never taken: the focus counts as moved.
    FocusMark() = default;
    // The focus of the window of widget, now.
    explicit FocusMark(const QWidget *widget);

    // Whether the window's focus is still where it was when the mark was taken.
    bool unmoved() const;

private:
    QPointer<QWidget> m_window;
    QPointer<QWidget> m_focus;
};
