#pragma once

#include <QMessageBox>

class QString;
class QWidget;

// A message that comes to the user by itself (work in the background, a telling after the
// start), shown beside its window: neither modal nor active, it takes no focus, so the keys
// typed as it comes go on where they went, and it waits for every modal dialog up to end, so it
// never hides the dialog the user answers. F6 in the window, which the message names, gives it
// the focus (MessageFocusKey); Enter or Escape then closes it. Graphical thread.
class BesideMessage
{
public:
    // Shows box, made with window (or none) as its parent; the box is deleted when it closes,
    // or when window has gone while it waited for a dialog.
    static void show(QMessageBox *box, QWidget *window);
    // A box of icon, title and text, shown as plain text, beside window; returns the box.
    static QMessageBox *show(QWidget *window, QMessageBox::Icon icon, const QString &title, const QString &text);
};
