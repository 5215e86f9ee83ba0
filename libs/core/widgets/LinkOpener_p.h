#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTimer>

class QUrl;

// One hand-over of an address to the desktop's opener. The opener runs under a shell that is the
// only process this object owns, in a session of its own as Qt starts a detached program, and
// every output of the shell goes to the null device: the opener's, and a browser's it starts,
// with it (an opener names the address it could not open, secret or not).
//
// Its end is awaited by signals, up to waitMs(): an opener that ends with status 0 handed the
// address on; one that cannot be started, ends with another status or crashes did not, and
// failed() follows. One still running then counts as opened and is left to run: a browser that
// an opener runs in the foreground outlives the window and the client, so that neither the
// bound nor the application's end ends it. The application's end (aboutToQuit, or
// QCoreApplication's destruction where its loop never ran) ends the shells still running once
// they have started their openers (within EndWaitMs), never the openers, and destroys every
// hand-over, whose failure no one is told any more.
//
// Each outcome leaves a debug line naming the opener, never the address.
class LinkOpener : public QProcess
{
    Q_OBJECT

public:
    // How long an opener is awaited: GNOME's and KDE's hand the address on and end within a
    // second or two; in a bare session xdg-open runs the browser in the foreground, which fails
    // within seconds where it cannot start, and otherwise runs on.
    static constexpr int WaitMs = 10000;
    static constexpr const char *WaitVariable = "KOV_LINK_OPENER_WAIT_MS";
    static int waitMs();
    // The most the application's end waits for the shells to have started their openers: a
    // shell starts in milliseconds, some tenths of a second on a loaded machine.
    static constexpr int EndWaitMs = 2000;
    // The most hand-overs kept past their wait: each holds its shell and a pipe in the client
    // while its opener runs, a browser's as long as it is open, a link's each where the browser
    // does not hand the address to one already open. A further one lets its shell go once the
    // opener is started, the opener running on alone and its end unheard.
    static constexpr int KeptPastWait = 8;

    // The opener as Qt's generic Unix services find it, on PATH as it is now, with the arguments
    // it takes before the address: "xdg-open", else the program DEFAULT_BROWSER names (BROWSER
    // where it is empty), else KDE's "kfmclient exec" or GNOME's "gnome-open" on those desktops,
    // else the first of Qt's browsers; empty where there is none.
    static QStringList find();

    // A hand-over to opener (find()); it owns itself.
    explicit LinkOpener(const QStringList &opener);
    // Hands url on, encoded as Qt hands it on.
    void open(const QUrl &url);

signals:
    // The opener did not take the address, within the wait.
    void failed();

protected:
    void setupChildProcess() override;

private:
    ~LinkOpener() override;

    void onFinished(int exitCode, QProcess::ExitStatus exitStatus);
    void onError(QProcess::ProcessError error);
    void onHandedOver();
    void onWaitOver();
    // Lets the shell go where this hand-over, past its wait, is one more than KeptPastWait.
    void letGoWhereTooMany();
    // What the application's end does (again, harmlessly).
    static void endAll();

    // The opener's program, for the debug lines, and the arguments before the address.
    const QString m_opener;
    const QStringList m_arguments;
    QTimer m_wait;
    // Whether the shell has started the opener.
    bool m_handedOver = false;
    bool m_pastWait = false;
    // Whether the shell was ended, its opener running on.
    bool m_letGo = false;
};
