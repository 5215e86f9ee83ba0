#pragma once

#include "PublicationFolders.h"
#include "WorkingJournal_p.h"
#include "WorkingSteps_p.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <map>
#include <vector>

// The folder of one task's files for the user while they are written: ".kovwork-" and 8 random
// hexadecimal digits, made afresh (mode 0700: its user's alone) inside the folder the files are
// meant for and holding "1.part", "2.part", … So a task never opens a file of the user's for
// writing, and a task that is killed leaves nothing that looks like a result. Whole files move
// out to their final names (publish(), publishFree()); a file they replace is kept here as
// "<n>.kept/<its name>" until the task ends, so that undo() can put it back; settle(), or else
// the object as it goes, leaves the publications in place and removes what is left.
//
// Before each step that takes a final name, the folder's journal (WorkingJournal) records it:
// the final name, the task's file with its size and digest (FileIdentity), and, before an empty
// file reserves a name, that reservation; the record reaches the disk before the step, and the
// folders where names moved reach it before a record says the steps are settled. A name
// publishFree() found taken is recorded so before the next is tried. The first record also
// notes the working folder in the program's settings (PublicationFolders). Taking a publication
// back touches its final name only while it holds the task's own file: a kept file returns
// there, or where the name has gone, and a task's file where none was replaced is removed. The
// "<n>.kept" folder outlasts its file until the records settle: once the kept file has
// returned, its publication leaves the name alone, whatever its content. Where the name holds
// another file (another task's, the user's made since, or one that cannot be told from it),
// that file stays and the kept one moves beside it to the first free of " (2)", " (3)", …;
// movedAside() tells the user of each. A kept file that no whole record accounts for (a
// journal cut short or damaged) comes out the same way, to its own name where that is free;
// only a settled record, or a journal removed where there is no room for one, lets a kept file
// go.
//
// AbandonedFolders::clear(), which every task runs before it makes its own, takes back the
// working folders of the tasks that are gone.
//
// What a killed task can leave, none of it a user's file out of sight once the next task in the
// folder, or the client's next start, has run:
// - its working folder with the kept files and the journal;
// - where only a hard link takes a name without replacing, a kept file under both its name in
//   the working folder and the one it was moving to, which the next task tells apart.
class WorkingFolder
{
public:
    // The calls that take a name (see WorkingSteps).
    using NameCalls = WorkingSteps::Calls;
    // For tests: the calls every working folder makes from then on; {} restores the system's.
    // Set while no task runs.
    static void setNameCalls(const NameCalls &calls);

    // Clears the abandoned working folders of folder, then makes this task's one there.
    explicit WorkingFolder(const QString &folder);
    // Settles what is left (see settle()), and where the journal stands still, leaves the
    // folder to the next task. So too for a replaced file that neither returned nor moved
    // beside its name: its record stands.
    ~WorkingFolder();

    WorkingFolder(const WorkingFolder &) = delete;
    WorkingFolder &operator=(const WorkingFolder &) = delete;

    // A new name for a working file, from any thread; empty when the folder could not be made,
    // so that creating the file fails.
    QString newFile();

    // The publications and undo() run on the task's thread, one at a time. A final path lies in
    // the folder given to the constructor; a publication elsewhere fails.

    // Records the publication of the whole file from to finalPath ahead, so that the records of
    // many publications reach the disk in one step before the first of them; publish() or
    // publishFree() of the same two paths then records nothing more (but for the further names
    // publishFree() tries). False when it could not be recorded.
    // digest: that of the bytes written into from (NumberTextFile::digest()), which spares
    // reading the file back; empty where it is not known.
    bool announce(const QString &from, const QString &finalPath, const QByteArray &digest = QByteArray());
    // Moves the whole file from to finalPath, replacing a regular file of that name (nothing
    // else). The final name holds either the file before or the whole new one, except where hard
    // links are refused: there the file before moves aside first, and the name is missing until
    // the new one moves in.
    bool publish(const QString &from, const QString &finalPath, const QByteArray &digest = QByteArray());
    // Moves the whole file from to finalPath or, when that name is taken, to the first free
    // one of finalPath with " (2)", " (3)", … before its ".txt"; never replaces a file. The
    // path it took, or an empty text when it could not move.
    QString publishFree(const QString &from, const QString &finalPath);
    // Takes back every publication, the last first (see above).
    void undo();
    // Ends the task with its publications in place for good: once the names they took are on
    // the disk, the journal stops standing (a settled record, or where the disk has no room for
    // one, its removal), then the kept files and the folder go. False when the journal stands
    // still: the publications are taken back then, as undo() does, and the task has failed.
    // Nothing is published after.
    bool settle();

    // For the user, one line for each file of theirs that went beside its name when this
    // object or the clearing before it took a publication back, for each kept file that no
    // record named, which came out under the name it had in its working folder, and for each
    // that lies in a working folder still, with the time until which its folder waits.
    QStringList movedAside() const;

private:
    using Record = WorkingJournal::Record;

    // A new name in the folder with the ending; empty when the folder could not be made.
    QString newName(const QLatin1String &ending);
    // Whether finalPath lies in the folder, where the journal can name it.
    bool inFolder(const QString &finalPath) const;
    // The record of moving the working file from to finalPath; false when from is no whole
    // regular file of this folder.
    bool describe(const QString &from, const QString &finalPath, const QByteArray &digest, Record &record);
    // Appends the lines to the journal, noting the folder in the settings with the first;
    // awaited: the next step waits until they are on the disk.
    bool note(const QByteArray &lines, bool awaited);
    // Appends the lines and brings them onto the disk: the step may follow.
    bool record(const QByteArray &lines);
    // Brings what the journal holds onto the disk, with the names of the journal and the
    // working folder the first time.
    bool onDisk();
    // After publication's step: its change time, recorded without waiting for the disk.
    void done(Record &publication);
    // The announced record of moving from to finalPath, which no longer waits; false when there
    // is none.
    bool takeAnnounced(const QString &from, const QString &finalPath, Record &publication);
    // Lets the journal stop standing (see settle()); false when it stands still.
    bool endJournal();
    // Removes the working files but those of stranded publications and, without those, the
    // folder, its journal and its note in the settings.
    void removeWorkingFolder();

    QString m_folder;
    // m_folder as the journal's names are taken in it, ending in "/".
    QByteArray m_prefix;
    QString m_path;
    int m_lock = -1;
    WorkingJournal m_journal;
    bool m_begun = false;
    // Whether a record was written: the folder is noted in the settings then.
    bool m_noted = false;
    // Whether the names of the journal and the working folder are on the disk.
    bool m_named = false;
    std::atomic_int m_files{0};
    // Announced publications by their working file.
    std::map<QString, Record> m_announced;
    std::vector<Record> m_published;
    // Publications taken back whose replaced file could go nowhere: it stays in the folder.
    std::vector<Record> m_stranded;
    PublicationFolders::Recovery m_recovery;
};
