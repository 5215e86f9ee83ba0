#include "HeldKeys.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWindow>

namespace {

const char FilterName[] = "HeldKeys";

// The most a press of a repeat lies after its release: Qt's own X11 pairing allows as much.
constexpr ulong PairedWithinMs = 10;

} // namespace

HeldKeys::HeldKeys()
    : QObject(qApp)
{
    setObjectName(QLatin1String(FilterName));
    qApp->installEventFilter(this);
}

void HeldKeys::watch()
{
    // Every module compiles this family in: the first filter serves them all.
    if (qApp && !qApp->findChild<QObject *>(QLatin1String(FilterName), Qt::FindDirectChildrenOnly))
        new HeldKeys;
}

bool HeldKeys::eventFilter(QObject *watched, QEvent *event)
{
    // A key event from the platform comes to its window first, which hands it to the focus
    // widget: it is judged there, once.
    if ((event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) || !watched->isWindowType())
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter && key->key() != Qt::Key_Space)
        return false;
    if (event->type() == QEvent::KeyRelease) {
        if (!key->isAutoRepeat())
            m_releasedAt.insert(key->key(), key->timestamp());
        return false;
    }
    if (!isHeld(key))
        return false;
    const auto *focus = qobject_cast<const QWidget *>(static_cast<QWindow *>(watched)->focusObject());
    if (typesInto(focus, key->key()))
        return false;
    event->accept();
    return true;
}

bool HeldKeys::isHeld(const QKeyEvent *press) const
{
    if (press->isAutoRepeat())
        return true;
    // A platform that gives no times pairs nothing.
    const auto released = m_releasedAt.constFind(press->key());
    return released != m_releasedAt.cend() && press->timestamp() != 0
           && press->timestamp() - *released <= PairedWithinMs;
}

bool HeldKeys::typesInto(const QWidget *widget, int key)
{
    if (!widget)
        return false;
    // A completer's list hands the keys it does not use to the field it completes, which it
    // names as its focus proxy: they type there.
    if (const QWidget *proxy = widget->focusProxy())
        return typesInto(proxy, key);
    // Space presses buttons and the buttons of table rows, and toggles rows.
    if (key == Qt::Key_Space)
        return !qobject_cast<const QAbstractButton *>(widget) && !qobject_cast<const QAbstractItemView *>(widget);
    // Enter makes a new line in a text box, and presses a button anywhere else.
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(widget))
        return !plain->isReadOnly();
    if (const auto *rich = qobject_cast<const QTextEdit *>(widget))
        return !rich->isReadOnly();
    return false;
}
