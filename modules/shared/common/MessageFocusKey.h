#pragma once

#include <QObject>
#include <QPointer>

class QKeySequence;
class QMessageBox;
class QShortcut;
class QWidget;

// A message shown beside a window without taking the focus (the keys typed as it comes go on
// where they went), reached from the keyboard all the same: a key pressed in the window gives
// it the focus, and from then on it takes the focus as other windows do. Answered while it has
// the focus, it hands the focus back to the window, which a desktop without a window manager
// would leave to none.
class MessageFocusKey : public QObject
{
public:
    // Belongs to message; the key is the window's while the message lives.
    MessageFocusKey(QMessageBox *message, QWidget *window, const QKeySequence &key);
    ~MessageFocusKey() override;

private:
    void giveFocus();
    void handBack();

    QMessageBox *const m_message;
    const QPointer<QWidget> m_window;
    const QPointer<QShortcut> m_shortcut;
};
