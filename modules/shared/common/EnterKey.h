#pragma once

#include <QObject>

#include <functional>

class QWidget;

// Enter and Return (the keypad's Enter too) on a widget that has an action of its own: the key
// runs that action and goes no further, so that a dialog's default button stays unpressed. A
// held key runs it once: its repeats do nothing.
class EnterKey : public QObject
{
    Q_OBJECT

public:
    // Enter on widget runs action (the object goes with widget).
    static void runs(QWidget *widget, std::function<void()> action);
    // Enter on a focused push button inside parent that is not auto-default presses it, as
    // Space does. A dialog with a path field keeps all its buttons so: it has no default
    // button, and Enter in the field or in a list presses none (no file chooser opens).
    static void pressesButtons(QWidget *parent);
    // A held Enter that reaches dialog from a widget that leaves the key to it (a radio button,
    // the focus Qt moved on from a widget it disabled) presses the default button once: the
    // repeats go no further.
    static void pressesDefaultOnce(QWidget *dialog);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    EnterKey(QWidget *widget, std::function<void()> action);

    // Empty: the filter only stops repeats.
    std::function<void()> m_action;
};
