#pragma once

#include "FileIdentity_p.h"

#include <QByteArray>
#include <QSet>

#include <functional>
#include <vector>

#include <sys/types.h>

// The journal of a working folder (see WorkingFolder): lines of text that say what its task is
// about to do to the names of the folder it writes into, so that the next task can take it back
// when this one is killed.
//   kovwork-journal 2 <machine> <boot> <pid> <start>  who wrote it (Owner)
//   publish <n> <source> <inode> <size> <digest> <name>
//                                                    the task's file, source in the working
//                                                    folder, is about to take the name; a file
//                                                    there moves to "<n>.kept/<name>"; a
//                                                    later record of n (a stranded one written
//                                                    again) stands in the place of this one
//   done <n> <changed>                               publication n took its name; the change
//                                                    time of the task's file after that (one
//                                                    lost costs only the check by the digest)
//   taken <n>                                        publication n did not move: another file
//                                                    held its name; its record stands no more
//   reserve <source> <name>                          an empty file is about to hold the name
//                                                    until source, an entry of the working
//                                                    folder, moves over it
//   settled <k>                                      of the publications before, only the last
//                                                    k stand; the others stayed where they are
//                                                    and their kept files may go; every
//                                                    reservation before is settled
// Names and texts are percent-encoded. Each line is read on its own: one cut short by a kill or
// a power cut, or one that cannot be read, is passed over, and whatever it would have accounted
// for is treated as no record's. Lines appended after a cut one end it first with "/", which no
// line holds unencoded, so that it stays unreadable and they start lines of their own.
//
// The build before wrote another layout, which is read too (Contents::earlier):
//   kovwork-journal 1[ locked]                       " locked": its task held the folder's lock
//   <device> <inode> <modified> <n>.kept|- <name>    the task's file is about to take the name;
//                                                    a file there moves to the file "<n>.kept";
//                                                    a later record of "<n>.kept" stands in the
//                                                    place of this one
//   settled <k>                                      of the records before, only the last k stand
class WorkingJournal
{
public:
    // The task that writes the journal: the machine (its machine id, else its host name), the
    // boot of its system, its process and that process's start.
    struct Owner
    {
        QByteArray machine;
        QByteArray boot;
        qint64 pid = 0;
        qint64 start = 0;

        static Owner self();
        bool onThisMachine() const;
        // On this machine: whether its process still runs (the same boot, the same start).
        bool running() const;
    };

    struct Record
    {
        enum Kind { Publish, Reserve };
        Kind kind = Publish;
        // Publish: the publication's number, which names its kept file.
        int number = 0;
        // The final name, one entry of the task's folder.
        QByteArray name;
        // The entry of the working folder that is to take the name: while it is there, the
        // step has not been taken.
        QByteArray source;
        // Publish: the task's file.
        FileIdentity file;
    };

    // A record of the earlier layout: the final name and the kept file, "<n>.kept" (empty: the
    // name held nothing). It tells the task's file by its inode and modification time alone,
    // which an edit in place can keep, so it never confirms that a file is the task's own.
    struct EarlierRecord
    {
        QByteArray kept;
        QByteArray name;
    };

    struct Contents
    {
        // Whether the first line is a header this class reads.
        bool headed = false;
        // Whether it is the header of the earlier layout: only earlierStanding and settledKept
        // are read then.
        bool earlier = false;
        // The standing records that name a kept file there as the read began, the latest of each,
        // in the order written.
        std::vector<EarlierRecord> earlierStanding;
        Owner owner;
        // The records that stand, in the order they were written.
        std::vector<Record> standing;
        // "<n>.kept/<name>" (earlier: "<n>.kept") of the publications that stayed, of the kept
        // entries there as the read began: their kept files may go (earlier: unless a standing
        // record names it too).
        QSet<QByteArray> settledKept;
    };

    // Earlier, EarlierLocked: the header of the earlier layout, without and with " locked".
    enum class Header { None, Unusable, Unreadable, Read, Earlier, EarlierLocked };

    WorkingJournal() = default;
    ~WorkingJournal();
    WorkingJournal(const WorkingJournal &) = delete;
    WorkingJournal &operator=(const WorkingJournal &) = delete;

    // Makes the journal of the working folder at working with this process's header; the
    // journal is never seen by that name without it. Nothing of it need be on the disk before
    // the first record is (sync()).
    bool begin(const QByteArray &working);
    // Opens the journal of another task's working folder for reading and appending: only a
    // regular file of this user that no one else may write (where the file system keeps modes),
    // never through a link or blocking on a FIFO.
    bool open(const QByteArray &working);
    // Whether the file system of the working folder keeps modes: the folder shows the 0700 it
    // was made with. On one that keeps none (exFAT through FUSE shows 0777) a mode does not
    // tell who may write a file; the owner still does.
    static bool keepsModes(const QByteArray &working);
    bool isOpen() const { return m_fd >= 0; }
    // Closes it: before it goes, as FUSE keeps a removed file that is open under another name.
    void close();

    // Reads the journal of working opened as open() does: None where there is no entry of its
    // name, Unusable where open() would refuse it, Unreadable where its first line is no header.
    static Header readOwner(const QByteArray &working, Owner &owner);
    // Reads the whole journal, a line at a time, twice (the first read finds the settled line
    // that passes over the most publications, whose settled records the second never holds, nor
    // any that a later settled line settles; the second reads only the lines the first read:
    // what is appended meanwhile is read next time), in time linear in its length and
    // memory of the records that stand and of the folder's entries; false when it or the folder
    // cannot be read. With stopAsked, asks it before each chunk and, once it says so, ends there
    // and gives false.
    bool read(Contents &contents, const std::function<bool()> &stopAsked = nullptr) const;

    // Appends the lines whole or, when they cannot be written, leaves the journal as it was;
    // once a part could not be taken off, nothing more is appended.
    bool append(const QByteArray &lines);
    // Appends lines that need not reach the disk before any step (done lines): they go with the
    // next sync() that another line calls for.
    bool appendUnawaited(const QByteArray &lines);
    // Brings everything appended onto the disk: a record must be there before its step.
    bool sync();

    // For tests: the call that brings the journal onto the disk in place of fdatasync(2); null
    // restores that (see WorkingFolder::setNameCalls()).
    static void setSyncCall(int (*sync)(int fd));

    static QByteArray publishLine(const Record &record);
    static QByteArray doneLine(const Record &record);
    static QByteArray takenLine(const Record &record);
    static QByteArray reserveLine(const QByteArray &source, const QByteArray &name);
    static QByteArray settledLine(size_t standing);

private:
    static int openJournal(const QByteArray &working, int flags);
    // Hands each line of at most 4,096 bytes to take, with whether it is the journal's first,
    // until take gives false; false when the journal cannot be read or, asked before each
    // chunk, stopAsked says stop. Reads no further than length bytes where it is not negative;
    // where it reads to the end, sets length to the bytes read.
    bool readLines(const std::function<bool()> &stopAsked, off_t &length,
                   const std::function<bool(const QByteArray &line, bool first)> &take) const;
    bool write(const QByteArray &lines);

    int m_fd = -1;
    // The working folder of the journal.
    QByteArray m_working;
    bool m_torn = false;
    bool m_unsynced = false;
};
