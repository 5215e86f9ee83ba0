#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>
#include <QWindow>

// Keys as the windowing system delivers them: to the window of a widget, which hands them to
// its focus widget (or drops them while a modal dialog blocks it), each with the system's time.
// A held key sends its press, then a release and a press for each repeat, both at one time, and
// its release. Qt marks such a pair as a repeat when the press has arrived with the release
// (Marked), else it delivers a plain release and a plain press (Unmarked), as X11 does when the
// press comes late. Every press of these functions comes half a second after the last event.
namespace PlatformKeys {

enum class Repeats { Marked, Unmarked };

// The system's clock of the events, in milliseconds, shared by every test of the program.
inline ulong &clock()
{
    static ulong now = 1000;
    return now;
}

inline void send(QWidget *widget, QEvent::Type type, int key, bool autoRepeat)
{
    const QString text = key == Qt::Key_Space ? QStringLiteral(" ")
                       : key == Qt::Key_Return || key == Qt::Key_Enter ? QStringLiteral("\r")
                       : key >= Qt::Key_A && key <= Qt::Key_Z ? QString(QChar(u'a' + (key - Qt::Key_A)))
                                                               : QString();
    QKeyEvent event(type, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier, text, autoRepeat);
    event.setTimestamp(clock());
    QApplication::sendEvent(widget->window()->windowHandle(), &event);
}

// A fresh press of key in the window of widget.
inline void press(QWidget *widget, int key)
{
    clock() += 500;
    send(widget, QEvent::KeyPress, key, false);
}

// times repeats of a held key: a release and a press each, at one time, 40 ms apart.
inline void repeat(QWidget *widget, int key, int times, Repeats repeats = Repeats::Marked)
{
    const bool marked = repeats == Repeats::Marked;
    for (int i = 0; i < times; ++i) {
        clock() += 40;
        send(widget, QEvent::KeyRelease, key, marked);
        send(widget, QEvent::KeyPress, key, marked);
    }
}

inline void release(QWidget *widget, int key)
{
    clock() += 40;
    send(widget, QEvent::KeyRelease, key, false);
}

inline void click(QWidget *widget, int key)
{
    press(widget, key);
    release(widget, key);
}

} // namespace PlatformKeys
