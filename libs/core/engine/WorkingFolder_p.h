#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <vector>

// The folder of one task's files for the user while they are written: ".kovwork-" and 8 random
// hexadecimal digits, made afresh inside the folder the files are meant for (a name that exists
// is never taken) and holding "1.part", "2.part", … So a task never opens a file of the user's
// for writing, and a task that is killed leaves nothing that looks like a result. Whole files
// move out to their final names (publish(), publishFree()); a file they replace is kept here as
// "N.kept" until the task ends, so that undo() can put it back; whatever is left goes with the
// object, which leaves the publications in place.
//
// Before each step that takes a final name, the folder's "journal" records which final name
// the publication takes, the identity of the task's file (device, inode, time of its content)
// and the kept file of the one it replaces; write(2) hands each record to the system before
// the step, so a kill at any point leaves the record of every step begun. The object's end (the
// publications stay) and undo() settle the records before the kept files go. Taking a
// publication back touches its final name only while it holds the task's own file (its
// identity as recorded): a kept file returns there, or where the name has gone, and a task's
// file where none was replaced is removed. Where the name holds another file (another task's,
// or the user's made since), that file stays and the kept one moves beside it to the first free
// of " (2)", " (3)", …; movedAside() tells the user of each.
//
// The task holds a lock on its folder while it lives. clearAbandoned(), which every task runs
// before it makes its own, takes back the unsettled publications of each working folder whose
// task is gone, as undo() would, and removes its working files. A task begins its journal after
// it took the lock and says so there: once another can take the lock, the task is gone. The
// folder of a task that could not take it, like a folder without a journal (one just made may
// not be locked yet), waits until it has not changed for a minute.
//
// What a killed task can leave, none of it a user's file out of sight once the next task in the
// folder has begun:
// - its working folder with the kept files and the journal, until that next task;
// - killed inside publishFree() where links are refused and a name is reserved (see there): an
//   empty file under the free name it was taking;
// - killed while a kept file moved to a free name beside its own: where links are refused, the
//   same empty file, and the kept file moves on to the next free name; where only a hard link
//   takes a name without replacing, the kept file under both that name and the next free one.
// Working folders of other users are left alone, those of the program before it kept a journal
// but for their "N.part" files; where the file system has no locks, none is cleared.
class WorkingFolder
{
public:
    // The calls that take a name, among them those that take one without replacing what is
    // there, which some file systems (exFAT through FUSE) refuse: rename(2) with
    // RENAME_NOREPLACE and link(2). Each returns 0 or -1 with errno set; a null one is the
    // system's own.
    struct NameCalls
    {
        int (*renameNoReplace)(const char *from, const char *to) = nullptr;
        int (*link)(const char *from, const char *to) = nullptr;
        // rename(2), which replaces a file at to.
        int (*rename)(const char *from, const char *to) = nullptr;
    };
    // For tests: the calls every working folder makes from then on; {} restores the system's.
    // Set while no task runs.
    static void setNameCalls(const NameCalls &calls);

    // Clears the abandoned working folders of folder, then makes this task's one there.
    explicit WorkingFolder(const QString &folder);
    // The publications stay. Removes the folder and what is still in it, but for a replaced file
    // that neither returned nor moved beside its name (the folder and its journal stay then, for
    // the next task).
    ~WorkingFolder();

    WorkingFolder(const WorkingFolder &) = delete;
    WorkingFolder &operator=(const WorkingFolder &) = delete;

    // A new name for a working file, from any thread; empty when the folder could not be made,
    // so that creating the file fails.
    QString newFile();

    // The publications and undo() run on the task's thread, one at a time. A final path lies in
    // the folder given to the constructor; a publication elsewhere fails.

    // Moves the whole file from to finalPath, replacing a file of that name (never a folder).
    // The final name holds either the file before or the whole new one, except where hard links
    // are refused: there the file before moves aside first, and the name is missing until the
    // new one moves in.
    bool publish(const QString &from, const QString &finalPath);
    // Moves the whole file from to finalPath or, when that name is taken, to the first free
    // one of finalPath with " (2)", " (3)", … before its ".txt"; never replaces a file. The
    // path it took, or an empty text when it could not move.
    QString publishFree(const QString &from, const QString &finalPath);
    // Takes back every publication, the last first (see above).
    void undo();

    // For the user, one line for each file of theirs that went beside its name when this
    // object or the clearing before it took a publication back.
    QStringList movedAside() const { return m_movedAside; }

    // Takes back the unsettled publications of the working folders in folder whose task is
    // gone and removes their working files (see above); anything else stays. The lines for the
    // user of the files that went beside their names.
    static QStringList clearAbandoned(const QString &folder);

private:
    // A publication: the final name it takes, the task's file's identity (device, inode and
    // the time of its content, in nanoseconds, which tells a new file that took a freed inode
    // from it), and where the file it replaced is kept (empty: it replaced none).
    struct Published
    {
        QByteArray finalPath;
        QByteArray kept;
        qulonglong device = 0;
        qulonglong inode = 0;
        qint64 modified = 0;
    };

    // A new name in the folder with the ending; empty when the folder could not be made.
    QString newName(const QLatin1String &ending);
    // Reads the identity of the task's file at path; false when it is no regular file.
    static bool identify(const QByteArray &path, Published &published);
    // Whether finalPath lies in the folder, where the journal can name it.
    bool inFolder(const QString &finalPath) const;
    // Records the publication in the journal, which it begins when none is; false when the
    // record could not be written (the step must not be taken then).
    bool record(const Published &published);

    // Takes one publication back (see above); false when its kept file could go nowhere.
    static bool takeBack(const Published &published, QStringList &movedAside);
    // Leaves in the journal only the records of stranded; false when that could not be done
    // (torn: nor could the journal be left as it was).
    static bool settle(int journal, qint64 headerSize, const std::vector<Published> &stranded,
                       bool &torn);
    static QByteArray recordLine(const Published &published);
    // Reads the unsettled records of the journal of working, a working folder inside folder;
    // false when it is no journal of this class.
    static bool readJournal(const QString &folder, const QString &working,
                            std::vector<Published> &records, qint64 &headerSize);
    // Takes back the publications of the journal of an abandoned working folder, then removes
    // its working files and, when nothing is stranded, the folder. Without a journal of this
    // class only its "N.part" files go.
    static void recover(const QString &folder, const QString &working, QStringList &movedAside);

    QString m_folder;
    QString m_path;
    int m_lock = -1;
    int m_journal = -1;
    qint64 m_journalHeader = 0;
    // A record could be written only in part and not taken off: no record may follow.
    bool m_journalTorn = false;
    std::atomic_int m_files{0};
    std::vector<Published> m_published;
    // Publications taken back whose replaced file could go nowhere: it stays in the folder.
    std::vector<Published> m_stranded;
    QStringList m_movedAside;
};
