#pragma once

#include "PublicationFolders.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

// The taking back of the working folders (WorkingFolder) whose task is gone: their unsettled
// publications go back, as undo() would, and their working files go. Gone is: a journal that
// names this machine and a process that no longer runs; one that names another machine (a
// second computer on a network share, where locks may not reach) once nothing in the folder
// changed for a day; a journal of the user's whose first line cannot be read once nothing in
// the folder changed for a minute where only this machine writes the file system
// (FileSystemKind: a task of this machine puts its header there whole), and else for a day
// (it may be another machine's, its header not yet on the disk of a share); without a journal it may read
// (none, or one that is no regular file of the user's alone), a folder that has not changed for
// a minute, and of that only its kept files come out and its "N.part" files go. A folder of the
// build before (a journal "kovwork-journal 1", kept files "<n>.kept") once its task held no
// lock or, where it did not take one, after the same minute: the kept files its records name
// come out to their names or beside them, the name's file staying (only an inode and a
// modification time would tell it for the task's); one that no record names comes out as it is
// named there ("<n>.kept") or beside that.
// Each of them also when no other task holds the folder's lock; where the file system has no
// locks, none is cleared. A change in the folder is the folder's own or its journal's (a task
// makes and renames its files there and records each step in its journal before it takes it),
// so that two lookups tell it however many files the folder keeps. The kept files of a folder
// that waits, but for one whose task runs on this machine, are told of, with the time it waits
// until.
class AbandonedFolders
{
public:
    // Takes back the unsettled publications of the working folders in folder whose task is
    // gone and removes their working files; anything else stays. Each file of the user's that
    // came back, to its name or beside it, goes to recovery.returned; each that lies in a
    // working folder still (its folder waits, or the file could not come out) to
    // recovery.lying; with untold, the working folders that wait go there instead, their kept
    // files untold. The working folders that are gone then, whose notes may go.
    static QStringList clear(const QString &folder, PublicationFolders::Recovery &recovery,
                             QList<PublicationFolders::Waiting> *untold = nullptr);
    // Tells of the kept files of a working folder that waits, as clear() does; stops early when
    // the running thread is asked to stop.
    static void tell(const PublicationFolders::Waiting &waiting, PublicationFolders::Recovery &recovery);

private:
    // Takes back the publications of the journal of an abandoned working folder, brings out the
    // kept files no record accounts for, then removes its working files and, when nothing is
    // stranded, the folder.
    static void recover(const QString &folder, const QString &working, PublicationFolders::Recovery &recovery);
    // Tells of each kept file of the working folder that its journal (where it can be read)
    // does not let go; with quietMs, that it waits until quietMs after the last change of the
    // folder and, with journalCounts, of its journal (lastChangeMs). Asked to stop, it ends at the
    // next chunk of its journal or the next file.
    static void tellWaiting(const QString &folder, const QByteArray &working, qint64 quietMs, bool journalCounts,
                            PublicationFolders::Recovery &recovery);
};
