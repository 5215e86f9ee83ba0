#pragma once

#include <QObject>

#include <functional>

class QWidget;

// Enter and Return (the keypad's Enter too) on a widget that has an action of its own: the key
// runs that action and goes no further, so that a dialog's default button stays unpressed. A
// held key runs it once (HeldKeys, which every use of this class sets watching).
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
    // While busy() holds (a list loads, the widget that chose it disabled), Enter does nothing
    // in dialog and the widgets it holds now: a second press on the widget that started the
    // load reaches the widget Qt moved the focus on to, which would press itself (a button) or
    // leave the key to the dialog and its default button (a radio button). Call it last, after
    // the widgets' own Enter actions.
    static void waitsWhile(QWidget *dialog, std::function<bool()> busy);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    EnterKey(QWidget *widget, std::function<bool()> takes, std::function<void()> action);

    // Whether the filter takes the key; what it does with it (nothing when empty).
    std::function<bool()> m_takes;
    std::function<void()> m_action;
};
