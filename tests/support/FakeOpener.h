#pragma once

#include "ScopedEnvironment.h"

#include <QString>
#include <QTemporaryDir>

// An opener of the desktop that the test writes, alone on PATH for its scope (in a folder of its
// own): it prints the address it is given on its standard output and error, as Debian's
// xdg-open does where no browser is behind it ("xdg-open: no method available for opening
// '<address>'"), then ends with the status asked (a negative one: killed by that signal), at once
// or once the test lets it go (at its
// gate, a FIFO: the test, not a clock, says when it ends). With NoBrowser, which takes the
// stand-in off and clears DEFAULT_BROWSER and BROWSER, it is the one opener BrowserLink finds
// (named "xdg-open"), or the browser BROWSER names.
class FakeOpener
{
public:
    enum class Ends { AtOnce, WhenLetGo };

    explicit FakeOpener(int status, Ends ends = Ends::AtOnce, const QString &name = QStringLiteral("xdg-open"));
    // Lets every run still waiting go, so that none outlives a test that failed.
    ~FakeOpener();
    FakeOpener(const FakeOpener &) = delete;
    FakeOpener &operator=(const FakeOpener &) = delete;

    bool isValid() const { return m_valid; }
    // The opener's path, for BROWSER.
    QString program() const;
    // How many runs began; wait at the gate (a held one's, until let go); came to their end.
    int started() const;
    int waiting() const;
    int ended() const;
    // The process id of the last run that began, 0 before the first.
    qint64 lastPid() const;
    // Lets one run waiting at the gate go on to its end; false where none waits there (none
    // began, or every one was ended before).
    bool letGo();
    // Blocks until a run waits at the gate, without running the caller's event loop: none of its
    // timers comes meanwhile, so that one due by then comes once the opener waits. False where
    // none waits by the test's bound.
    bool blockUntilWaiting() const;

    // Why Debian's xdg-open cannot stand for a desktop without a browser here (it is missing, or
    // a browser it finds is installed), "" where it can; the PATH of the system's programs it
    // runs with.
    static QString withoutDebiansXdgOpen();
    static QByteArray systemPath();

private:
    int lines(const char *file) const;

    QTemporaryDir m_folder;
    bool m_valid = false;
    ScopedEnvironment m_path;
};
