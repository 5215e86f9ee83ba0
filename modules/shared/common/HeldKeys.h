#pragma once

#include <QHash>
#include <QObject>

class QKeyEvent;
class QWidget;

// One press of Enter, Return or Space starts one action, however long the key is held: for the
// whole application, a repeat of a held key reaches no widget, so neither the button that took
// the press nor a box its action opened takes the repeats. A repeat is a press the platform
// marks as one, or a press that comes with a release of its key. Under X11 a held key sends a
// release and a press for each repeat, both at one time, and Qt marks the pair as a repeat only
// when the press has already arrived with the release; a pair it does not mark comes as a
// release and a fresh press at the time of that release. Every other press acts, also one
// whose key was never seen released: a press that opens a modal window loses its release when
// the window that had the focus is blocked before the release arrives (Qt drops key events
// to a blocked window before any filter sees them). Keys held in a widget that takes them as
// typing repeat as typing does, and a fast typist's presses all act: Space in a field (a line
// edit, also through the list of its completer, a spin box's or an editable combo box's, a
// text box), Enter in a text box of several lines.
class HeldKeys : public QObject
{
    Q_OBJECT

public:
    // Watches the application's keys from now on; once, however often it is called.
    static void watch();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    HeldKeys();

    bool isHeld(const QKeyEvent *press) const;
    static bool typesInto(const QWidget *widget, int key);

    // The time of each key's last release that was no repeat.
    QHash<int, ulong> m_releasedAt;
};
