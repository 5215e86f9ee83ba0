/*
 * Installs event filters that swallow Enter and Return when m_takes() agrees and then run the
 * filter's action; each filter is a child of the widget it serves, and waitsWhile's one filter
 * also watches every child the dialog holds at the call.
 */
#include "EnterKey.h"

#include "HeldKeys.h"

#include <QKeyEvent>
#include <QPushButton>

EnterKey::EnterKey(QWidget *widget, std::function<bool()> takes, std::function<void()> action)
    : QObject(widget)
    , m_takes(std::move(takes))
    , m_action(std::move(action))
{
    HeldKeys::watch();
    widget->installEventFilter(this);
}

void EnterKey::runs(QWidget *widget, std::function<void()> action)
{
    new EnterKey(widget, [] { return true; }, std::move(action));
}

void EnterKey::pressesButtons(QWidget *parent)
{
    for (QPushButton *button : parent->findChildren<QPushButton *>()) {
        // Auto-default buttons already click on Enter by themselves, so only the others get an
        // action.
        if (!button->autoDefault())
            runs(button, [button] { button->click(); });
    }
}

void EnterKey::waitsWhile(QWidget *dialog, std::function<bool()> busy)
{
    auto *filter = new EnterKey(dialog, std::move(busy), {});
    for (QWidget *widget : dialog->findChildren<QWidget *>())
        widget->installEventFilter(filter);
}

bool EnterKey::eventFilter(QObject *, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    // Any modifier but the keypad's flag lets the key pass, so Ctrl+Enter and the like go on.
    if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) || (key->modifiers() & ~Qt::KeypadModifier))
        return false;
    if (!m_takes())
        return false;
    event->accept();
    if (!m_action)
        return true;
    // The action may end the widget and this filter with it: it runs from a copy, and
    // nothing of this object is touched after it.
    const std::function<void()> action = m_action;
    action();
    return true;
}
