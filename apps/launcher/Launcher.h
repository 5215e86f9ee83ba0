#pragma once

#include <QPoint>
#include <QString>
#include <QStringList>

class QRect;
class QSize;
class KeptFilesTelling;
class QSplashScreen;
class QWidget;
class SingleInstanceLock;

// The launcher's start-up steps, in the order main() runs them. A step that returns false
// has told the user why in a message box, and the program then ends with status 0. Every
// step that touches files takes the program folder; the database files "sys.db" and
// "mseg.db" are opened from the current folder, which is the program folder when the client
// is started as installed.
class Launcher
{
public:
    enum class VersionDecision { Continue, Quit };

    // Codec, library path, start-up line, the value types of queued signals.
    static void setUpEnvironment(const QString &programFolder);
    // Takes the lock "Halvane"; when another client holds it, tries once more after a second.
    // Holding it, drops the registry file's lock that a killed client left (Registry).
    static bool ensureSingleInstance(SingleInstanceLock &lock);
    // The user folder programFolder + "/../Data" made its user's alone (UserFolder), staged
    // restores, rolled back when one fails the database check, then the connection. A refusal
    // names the database file and why it could not be opened: held by another program, no room
    // on its disk, a folder or file that cannot be written, missing or damaged (reinstalling is
    // advised for these two alone). A restore this start could not apply is told, with why and
    // what became of it; the start goes on with the databases the client had.
    static bool prepareDatabases(const QString &programFolder);
    // The resource file and the style sheet named in the configuration; relative paths are
    // taken in the program folder.
    static bool loadResources(const QString &programFolder);
    // Stores the machine code as the application hash when none is stored; false, the user
    // told, when there is none or it could not be stored.
    static bool ensureMachineIdentity();
    // Once telling (which took back what exports and comparisons killed in an earlier run left
    // published, before anything signed in) has told, tells the user in one message over window
    // which files came back under which names, and which still lie in working folders, where and
    // until when: the first 10 in its text, all in its details, each name isolated with its
    // control characters shown as codes. Nothing is shown when no file came back or lies there.
    // The message takes no focus from where the user types. Closing the window ends the telling,
    // and no message shows then.
    static void returnKeptFiles(KeptFilesTelling &telling, QWidget *window);

    // The splash screen, shown, with the version-check message. The caller owns it.
    static QSplashScreen *showSplash();
    // Refreshes the configuration from the data-configuration document (at most ~10 s).
    static void refreshConfiguration();
    // "-test" exactly, as the first argument after the program.
    static bool isTestMode(const QStringList &arguments);
    // Offers a newer version. Quit when the updater was started (the splash is then deleted
    // and set to null) or a forced update was refused.
    static VersionDecision checkVersion(bool testMode, QSplashScreen *&splash,
                                        const QString &programFolder);
    // Starts the command of "appupdate_name" detached, without a shell: split as QProcess does
    // (blanks, double quotes grouping); a relative program is taken in the program folder;
    // "-test" is appended as its own argument when asked. False when nothing started.
    static bool startUpdater(bool testArgument, const QString &programFolder);

    // Top-left corner of a window of size window on a screen whose available area is
    // available: centred, 20 pixels higher, the area's own corner not added.
    static QPoint placement(const QRect &available, const QSize &window);
};
