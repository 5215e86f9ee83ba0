#pragma once

#include <QHash>
#include <QObject>

class QKeyEvent;
class QWidget;

// One press of Enter, Return or Space starts one action, however long the key is held: for the
// whole application, a press of a key that is down reaches no widget, so neither the button
// that took the press nor a box its action opened takes the repeats. A key is down from its
// press to its release. The platform's mark of a repeat is not enough: under X11 a held key
// sends a release and a press for each repeat, both at one time, and Qt marks the pair as a
// repeat only when the press has already arrived with the release; a pair it does not mark
// comes as a release and a fresh press at the time of that release, which is taken for the key
// held. Keys held in a widget that takes them as typing repeat as typing does: Space in a
// field, Enter in a text box of several lines.
class HeldKeys : public QObject
{
    Q_OBJECT

public:
    // Watches the application's keys from now on; once, however often it is called.
    static void watch();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct State
    {
        bool down = false;
        bool released = false;
        ulong releasedAt = 0;
    };

    HeldKeys();

    bool isHeld(const QKeyEvent *press);
    static bool typesInto(const QWidget *widget, int key);

    QHash<int, State> m_keys;
};
