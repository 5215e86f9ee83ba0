#include "StagedRestores.h"

#include <base/DatabaseSideFiles.h>
#include <base/DurableFile.h>
#include <base/StagedSet.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QRegularExpression>
#include <QStringList>

#include <cerrno>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char kJournal[] = "/restore.kovapply";

// Whether the names a and b are one file: a rename that gives the file its second name before it
// removes the first (a file system without a rename that keeps a file), cut short between them.
// The file counts two names, so that a file system that numbers its files alike (some FUSE and
// network ones) never shows two files as one.
bool oneFile(const QString &a, const QString &b)
{
    struct stat first;
    struct stat second;
    return ::lstat(QFile::encodeName(a).constData(), &first) == 0
           && ::lstat(QFile::encodeName(b).constData(), &second) == 0 && first.st_dev == second.st_dev
           && first.st_ino == second.st_ino && first.st_nlink > 1;
}

struct Database
{
    QString base; // path without extension
    QString name; // file name of the live database

    QString key() const { return QFileInfo(name).completeBaseName(); }
    QString live() const { return base + QStringLiteral(".db"); }
    QString staged() const { return base + QStringLiteral(".kovbak"); }
    // The live file moved aside, and the staged file put back after it failed the check.
    QString aside(const QString &stamp) const { return base + QLatin1Char('.') + stamp; }
    QString refused(const QString &stamp) const { return staged() + QLatin1Char('.') + stamp; }
};

// An apply under way, kept on the disk from before its first step until its last, so that the
// next start ends it as this one would have: the stamp of the names it sets files aside under,
// whether it takes its set back, and the databases its set holds (one without a live file
// could not be told from its live file once put in place).
struct Journal
{
    QString stamp;
    bool back = false;
    QList<Database> members;

    QByteArray text() const
    {
        QStringList keys;
        for (const Database &database : members)
            keys.append(database.key());
        return (stamp + (back ? QStringLiteral("\nback\n") : QStringLiteral("\nforward\n"))
                + keys.join(QLatin1Char(' ')) + QLatin1Char('\n'))
            .toLatin1();
    }

    // False when the file at path is missing or is not a journal of databases.
    bool read(const QString &path, const QList<Database> &databases)
    {
        // An open of a named pipe would wait for a writer that never comes.
        QFile file(path);
        if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
            return false;
        static const QRegularExpression journal(
            QStringLiteral("^(\\d{14})\n(forward|back)\n([a-z]+(?: [a-z]+)*)\n$"));
        const QRegularExpressionMatch match = journal.match(QString::fromLatin1(file.read(256)));
        if (!match.hasMatch())
            return false;
        stamp = match.captured(1);
        back = match.captured(2) == QLatin1String("back");
        members.clear();
        const QStringList keys = match.captured(3).split(QLatin1Char(' '));
        for (const Database &database : databases) {
            if (keys.contains(database.key()))
                members.append(database);
        }
        return members.size() == keys.size();
    }
};

// Each staged file of the set takes its live file's place, the live file settled, cleared of
// what lies beside it and moved aside; one put in place before a kill is passed. False at the
// first step that fails, outcome then telling which and why.
bool putInPlace(const Journal &journal, const StagedRestores::Settle &settle,
                const StagedRestores::Rename &rename, StagedRestores::Outcome &outcome)
{
    const auto failed = [&outcome](int error, const QString &path) {
        outcome.error = error;
        outcome.path = path;
        return false;
    };
    for (const Database &database : journal.members) {
        if (!QFile::exists(database.staged()))
            continue;
        const QString live = database.live();
        // The staged file took the live name before a kill: only its staged name is left to go.
        if (oneFile(database.staged(), live)) {
            if (const int error = rename(database.staged(), live))
                return failed(error, database.staged());
            continue;
        }
        if (QFile::exists(live))
            settle(live);
        // QFile's removal keeps no error of the system's.
        if (!DatabaseSideFiles::remove(live))
            return failed(0, live);
        if (QFile::exists(live)) {
            if (const int error = rename(live, database.aside(journal.stamp)))
                return failed(error, live);
        }
        if (const int error = rename(database.staged(), live))
            return failed(error, database.staged());
    }
    return true;
}

// The files put in place go back to their staged names and the files set aside return. True
// when every one is back.
bool putBack(const Journal &journal, const StagedRestores::Rename &rename)
{
    bool back = true;
    for (const Database &database : journal.members) {
        const QString live = database.live();
        const QString aside = database.aside(journal.stamp);
        if ((!QFile::exists(database.staged()) || oneFile(live, database.staged())) && QFile::exists(live))
            back = rename(live, database.staged()) == 0 && back;
        if ((!QFile::exists(live) || oneFile(aside, live)) && QFile::exists(aside))
            back = rename(aside, live) == 0 && back;
    }
    return back;
}

// The files of one backup belong together: every file put in place goes to its staged name
// followed by the stamp and the files set aside return. True when every one has; the outcome
// names the files at their refused names and, where one could not go, the first rename that
// failed.
bool refuse(const Journal &journal, const StagedRestores::Rename &rename, StagedRestores::Outcome &outcome)
{
    bool done = true;
    // The first rename that fails says why the set could not all go.
    const auto renamed = [&](const QString &from, const QString &to) {
        const int error = rename(from, to);
        if (error && done) {
            outcome.error = error;
            outcome.path = from;
        }
        done = done && error == 0;
    };
    QStringList &refusedAs = outcome.refusedAs;
    for (const Database &database : journal.members) {
        const QString live = database.live();
        const QString refused = database.refused(journal.stamp);
        const QString aside = database.aside(journal.stamp);
        if ((!QFile::exists(refused) || oneFile(live, refused)) && QFile::exists(live))
            renamed(live, refused);
        if ((!QFile::exists(live) || oneFile(aside, live)) && QFile::exists(aside))
            renamed(aside, live);
        if (QFile::exists(refused))
            refusedAs.append(QDir::cleanPath(QFileInfo(refused).absoluteFilePath()));
    }
    return done;
}

// Whether link(2) failed with error because the file system gives no file a second name.
bool withoutLinks(int error)
{
    return error == EPERM || error == EOPNOTSUPP || error == ENOSYS;
}

} // namespace

StagedRestores::Rename StagedRestores::defaultRename()
{
    return [](const QString &from, const QString &to) {
        const QByteArray source = QFile::encodeName(from);
        const QByteArray target = QFile::encodeName(to);
        // A rename cut short after the second name: removing the first ends it.
        if (oneFile(from, to)) {
            if (::unlink(source.constData()) != 0)
                return errno;
        } else if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) != 0) {
            if (errno != EINVAL && errno != ENOSYS)
                return errno;
            // A file system without such a rename: the second name fails where a file is there.
            if (::link(source.constData(), target.constData()) == 0) {
                if (::unlink(source.constData()) != 0) {
                    const int error = errno;
                    ::unlink(target.constData());
                    return error;
                }
            } else if (!withoutLinks(errno)) {
                return errno;
            } else {
                // Nor second names (FAT, exFAT through FUSE): a plain rename, after a look that
                // no file has the name; no other program renames into these folders while the
                // start applies the set.
                struct stat status;
                if (::lstat(target.constData(), &status) == 0)
                    return EEXIST;
                if (errno != ENOENT)
                    return errno;
                if (::rename(source.constData(), target.constData()) != 0)
                    return errno;
            }
        }
        // On the disk before the next step, so that a power loss leaves a state a start takes up.
        DurableFile::syncFolder(QFileInfo(to).absolutePath());
        return 0;
    };
}

StagedRestores::Sync StagedRestores::defaultSync()
{
    return [](const QString &path) { return DurableFile::sync(path) ? 0 : errno; };
}

StagedRestores::Outcome StagedRestores::apply(const QString &programFolder, const QDateTime &now,
                                              const Check &check, const Settle &settle, const Rename &rename,
                                              const Sync &sync)
{
    // The system, segment and user databases, in this order.
    const QList<Database> databases = {
        {programFolder + QStringLiteral("/sys"), QStringLiteral("sys.db")},
        {programFolder + QStringLiteral("/mseg"), QStringLiteral("mseg.db")},
        {programFolder + QStringLiteral("/../Data/user"), QStringLiteral("user.db")}};
    QStringList staged;
    for (const Database &database : databases)
        staged.append(database.staged());
    Outcome outcome;
    const auto waiting = [&outcome](int error, const QString &path) {
        outcome.kind = Outcome::Waiting;
        outcome.error = error;
        outcome.path = path;
        return outcome;
    };
    // A set committed but not yet at its staged names waits for a start that can put it there.
    QString copy;
    if (!StagedSet::takeUp(programFolder, staged, &copy))
        return waiting(errno, copy);

    const QString journalPath = programFolder + QLatin1String(kJournal);
    const QString journalWritten = journalPath + QStringLiteral(".new");
    Journal journal;
    if (journal.read(journalPath, databases)) {
        // A file already at its refused name tells of a turn back that the journal could not
        // take (the disk full): the set goes on back, never forward into a mix.
        for (const Database &database : qAsConst(journal.members))
            journal.back = journal.back || QFile::exists(database.refused(journal.stamp));
    } else {
        journal = Journal{now.toString(QStringLiteral("yyyyMMddHHmmss")), false, {}};
        for (const Database &database : databases) {
            if (QFile::exists(database.staged()))
                journal.members.append(database);
        }
        if (journal.members.isEmpty()) {
            if (QFileInfo::exists(journalPath))
                DurableFile::remove(journalPath);
            return outcome;
        }
        // An older build renamed its staged files without bringing their bytes onto the disk;
        // a power loss after they took the live names would leave a live file without them.
        for (const Database &database : qAsConst(journal.members)) {
            if (const int error = sync(database.staged()))
                return waiting(error, database.staged());
        }
        if (!DurableFile::replace(journalPath, journal.text(), journalWritten))
            return waiting(errno, journalWritten);
    }
    if (!journal.back) {
        if (!putInPlace(journal, settle, rename, outcome)) {
            // Neither forward nor back: the journal stays, and the files with it, for a start
            // that can end the apply.
            if (!putBack(journal, rename)) {
                outcome.kind = Outcome::Unfinished;
                return outcome;
            }
            // The set waits, staged whole, for a later start.
            DurableFile::remove(journalPath);
            return waiting(outcome.error, outcome.path);
        }
        bool whole = true;
        for (const Database &database : qAsConst(journal.members))
            whole = whole && check(database.live(), database.name);
        if (whole) {
            DurableFile::remove(journalPath);
            outcome.kind = Outcome::Applied;
            return outcome;
        }
        journal.back = true;
        DurableFile::replace(journalPath, journal.text(), journalWritten);
    }
    outcome.kind = Outcome::Refused;
    if (refuse(journal, rename, outcome))
        DurableFile::remove(journalPath);
    else
        outcome.kind = Outcome::Unfinished;
    return outcome;
}
