#pragma once

#include "PublicationFolders.h"
#include "WorkingJournal_p.h"

#include <QByteArray>
#include <QHash>
#include <QList>

// Puts the files of the user's that publications moved aside back: in a working folder of this
// task or of one that is gone. A kept file is a regular file or a link, which moves as the link
// it is, never followed; anything else in its place is no file of the user's. Each file that
// came back, and each that could not come out and lies where it was, is told in the recovery.
class Restorer
{
public:
    using Record = WorkingJournal::Record;

    // folder: where the final names are, ending in "/"; working: the working folder; journal:
    // where reservations are recorded (none where the journal cannot be written).
    Restorer(const QByteArray &folder, const QByteArray &working, WorkingJournal *journal,
             PublicationFolders::Recovery &recovery);

    // Takes one publication back; false when its kept file could go nowhere.
    bool takeBack(const Record &publication);

    // Removes the empty file a reservation made while the file it was for is still in the
    // working folder.
    void dropReservation(const Record &reservation);

    // Brings out the kept file source (an entry of the working folder) that no record accounts
    // for: to name where that is free, else beside it. Anything but a kept file goes,
    // unfollowed. False when it could go nowhere.
    bool bringOut(const QByteArray &source, const QByteArray &name);

    // Brings out the kept file source that no record names, under its own name ("<n>.kept") or
    // beside it, as a file that had no name of the user's.
    bool bringOutUnnamed(const QByteArray &source);

private:
    bool moveOut(const QByteArray &source, const QByteArray &name, bool named);

    // Moves the kept file at keptPath to finalPath or, from variant first on, to the first free
    // variant of it, past those this restorer took already; source is reserved as the name.
    QString moveToFreeName(const QByteArray &keptPath, const QByteArray &finalPath, int first, const QByteArray &source);

    bool reserve(const QByteArray &source, const QByteArray &name);

    bool returnedTo(const QByteArray &finalPath, const QByteArray &path);
    // Tells that the kept file at keptPath, which had finalPath (none: unnamed), could not come
    // out; false.
    bool staysAt(const QByteArray &keptPath, const QByteArray &finalPath);

    // The kept folders, which tell which publications replaced a file once it returned, reach
    // the disk before the first returns.
    void keptFoldersOnDisk();

    QByteArray m_folder;
    QByteArray m_working;
    WorkingJournal *m_journal;
    bool m_stable;
    bool m_keptFoldersOnDisk = false;
    // Of each final name that another file held, the variant to try first: many kept files of
    // one name each take one try, not one for every file before them.
    QHash<QByteArray, int> m_nextVariant;
    PublicationFolders::Recovery &m_recovery;
};
