#pragma once

#include "kovcore_global.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// The working folders in which an export or comparison began to publish its files and has not
// settled (see WorkingFolder), kept in the program's local settings (the registry stand-in), so
// that the files of the user's a killed task left in one come back when the client starts, not
// only when the next task writes into the same folder. A folder stays noted until it is gone.
class KOVCORE_EXPORT PublicationFolders
{
public:
    // A file of the user's that came back: the path it had and the one it came back to, its own
    // or a free name beside it (" (2)", …) where another file holds its own. The path it had is
    // empty for a kept file that nothing named (its working folder's name for it, "<n>.kept",
    // is the one it came back to, or beside it).
    using Returned = QPair<QString, QString>;
    // A file of the user's that still lies in a working folder: where it lies, the path it had
    // (empty for a kept file "<n>.kept" of the build before that no journal it can read names),
    // and the time from which the next task in its folder, or the next start, takes it back
    // (its folder waits until nothing in it changed for a while: its task may still run); none
    // where it could not come out (no free name beside its own), and the next one tries again.
    struct Lying
    {
        QString path;
        QString had;
        QDateTime from;
    };
    // What a taking back did: the files of the user's that came back, and those that lie in
    // working folders still.
    struct Recovery
    {
        QList<Returned> returned;
        QList<Lying> lying;
    };
    // A working folder that waits, whose kept files are yet to be told of: its folder, its path,
    // how long nothing in it must change and whether a change of its journal counts.
    struct Waiting
    {
        QString folder;
        QByteArray working;
        qint64 quietMs;
        bool journal;
    };

    // Notes the working folder at working, with the device of its folder, before its first
    // publication; false when the settings could not be written (the next task in its folder
    // still takes it back).
    static bool add(const QString &working);
    // Forgets the working folders, in one write of the settings.
    static void remove(const QStringList &workings);
    // Takes back the publications of every noted working folder whose task is gone, with those
    // of the other working folders of its folder, as the next task there would, and forgets
    // each that is gone then, in one write of the settings. One whose folder cannot be reached
    // or lies on another device than noted (its drive not mounted), or whose task may still
    // run, stays noted. Run at start, before anything else publishes. With untold, the working
    // folders that wait go there, their kept files untold: on a slow file system their walk
    // costs seconds, which tell() spends off the start's path.
    static Recovery takeBack(QList<Waiting> *untold = nullptr);
    // The kept files of the working folders that wait, where they lie and until when; stops
    // early when the running thread is asked to stop.
    static QList<Lying> tell(const QList<Waiting> &untold);

    // The line that tells the user where a file lies and until when; shown gives a name or a
    // path as the message shows it.
    static QString lyingLine(const Lying &file, QString (*shown)(const QString &));
};
