#include "MessageFocusKey.h"

#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QWindow>

MessageFocusKey::MessageFocusKey(QMessageBox *message, QWidget *window, const QKeySequence &key)
    : QObject(message)
    , m_message(message)
    , m_window(window)
    , m_shortcut(new QShortcut(key, window))
{
    connect(m_shortcut, &QShortcut::activated, this, &MessageFocusKey::giveFocus);
    // Before the message hides: by then it has lost the focus to none.
    connect(message, &QMessageBox::buttonClicked, this, &MessageFocusKey::handBack);
}

MessageFocusKey::~MessageFocusKey()
{
    delete m_shortcut.data();
}

void MessageFocusKey::giveFocus()
{
    // A message that waits (behind a modal dialog) is not there to take it.
    if (!m_message->isVisible())
        return;
    // Told to the window system as it is, without the new window Qt's own change of the flags
    // makes (which would show the message anew).
    m_message->overrideWindowFlags(m_message->windowFlags() & ~Qt::WindowDoesNotAcceptFocus);
    if (QWindow *handle = m_message->windowHandle())
        handle->setFlag(Qt::WindowDoesNotAcceptFocus, false);
    // On its default button, wherever the focus inside it was: a click on its text gives the
    // text the focus, which the window's activation would go back to.
    if (QPushButton *button = m_message->defaultButton())
        button->setFocus(Qt::ShortcutFocusReason);
    m_message->raise();
    m_message->activateWindow();
}

void MessageFocusKey::handBack()
{
    if (m_message->isActiveWindow() && m_window && m_window->isVisible())
        m_window->activateWindow();
}
