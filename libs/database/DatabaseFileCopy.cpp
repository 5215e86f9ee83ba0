#include "DatabaseFileCopy.h"

#include "DbOperation_p.h"
#include "FileConnection_p.h"
#include "KOVDataBase.h"
#include "LetGoThreads.h"
#include "OwnCopyHold_p.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include <memory>
#include <optional>
#include <vector>

namespace {

// How long the copy tries for the files' locks while another program writes one, as SQLite's
// busy timeout waits; and the pause between two tries.
constexpr int kLockWaitMs = 5000;
constexpr int kLockRetryMs = 20;

// One file's shared lock, held from a read inside a transaction until the transaction ends. Its
// reads are tried at once or not at all: SQLite's wait for another program's write would hold
// this process's operations back.
class SharedLock
{
public:
    SharedLock(const QString &path, const QString &password)
        : m_file(path, password)
    {
        m_opened = m_file.isOpen() && QSqlQuery(m_file.database()).exec(QStringLiteral("PRAGMA busy_timeout=0"));
    }
    ~SharedLock() { release(); }

    bool isOpen() const { return m_opened; }
    // Reads the file once, outside any transaction: SQLCipher derives the key from the password at
    // the first read, which takes a good part of a second. False while that read fails.
    bool prepare()
    {
        if (!m_prepared) {
            QSqlQuery query(m_file.database());
            m_prepared = read(query);
        }
        return m_prepared;
    }
    // Takes the lock. False when the read fails.
    bool take()
    {
        QSqlQuery query(m_file.database());
        m_held = query.exec(QStringLiteral("BEGIN"));
        return m_held && read(query);
    }
    // Whether the last read failed as another connection wrote the file.
    bool busy() const { return m_busy; }
    void release()
    {
        if (m_held)
            QSqlQuery(m_file.database()).exec(QStringLiteral("COMMIT"));
        m_held = false;
    }

private:
    bool read(QSqlQuery &query)
    {
        const bool read = query.exec(QStringLiteral("select count(*) from main.sqlite_master")) && query.next();
        m_busy = !read && DbOperation::isBusy(query.lastError());
        return read;
    }

    FileConnection m_file;
    bool m_opened = false;
    bool m_prepared = false;
    bool m_held = false;
    bool m_busy = false;
};

using Result = DatabaseFileCopy::Result;
using Outcome = DatabaseFileCopy::Outcome;

Result copyBytes(const QString &path, const QString &target, const std::function<bool()> &stopped)
{
    QFile source(path);
    QFile copy(target);
    if (!source.open(QIODevice::ReadOnly))
        return {Outcome::NotRead, path};
    if (!copy.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return {Outcome::NotWritten, target};
    Result result;
    constexpr qint64 Block = 1024 * 1024;
    // A file of its owner alone before its first byte: the user's database is.
    if (!copy.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        result = {Outcome::NotWritten, target};
    while (result.outcome == Outcome::Copied && !source.atEnd()) {
        const QByteArray block = source.read(Block);
        if (stopped && stopped())
            result = {Outcome::Stopped, QString()};
        else if (block.isEmpty())
            result = {Outcome::NotRead, path};
        else if (copy.write(block) != block.size())
            result = {Outcome::NotWritten, target};
    }
    if (result.outcome == Outcome::Copied && !copy.flush())
        result = {Outcome::NotWritten, target};
    if (result.outcome != Outcome::Copied)
        copy.remove();
    return result;
}

} // namespace

Result DatabaseFileCopy::copy(const QStringList &paths, const QStringList &targets, const QString &password,
                              const std::function<bool()> &stopped)
{
    std::vector<std::unique_ptr<SharedLock>> locks;
    for (const QString &path : paths) {
        locks.push_back(std::make_unique<SharedLock>(path, password));
        if (!locks.back()->isOpen())
            return {Outcome::NotRead, path};
    }
    // Every lock is taken at one moment when no operation of this process runs; while another
    // program writes a file, none is held and the locks are tried again.
    const QDeadlineTimer deadline(kLockWaitMs);
    Result result;
    // Made as the locks are taken, under the database lock: no write of this process begins
    // meanwhile unseen, and each one after waits for the copy rather than be refused by it.
    std::optional<OwnCopyHold> ownHold;
    for (;;) {
        int file = 0;
        while (file < int(locks.size()) && locks.at(file)->prepare())
            ++file;
        const bool held = file == int(locks.size()) && KOVDataBase::runExclusive([&] {
            for (file = 0; file < int(locks.size()); ++file) {
                if (!locks.at(file)->take())
                    return false;
            }
            ownHold.emplace();
            return true;
        });
        if (held)
            break;
        for (const auto &lock : locks)
            lock->release();
        if (stopped && stopped()) {
            result = {Outcome::Stopped, QString()};
            break;
        }
        if (!locks.at(file)->busy() || deadline.hasExpired()) {
            result = {Outcome::NotRead, paths.at(file)};
            break;
        }
        QThread::msleep(kLockRetryMs);
    }
    int copied = 0;
    {
        // A thread held past the application's end (LetGoThreads) is held with no file's lock:
        // not at a look at stopped while the locks are held, nor at the close of the first
        // connection, so every lock goes before any connection.
        const LetGoThreads::Holding holding;
        for (; result.outcome == Outcome::Copied && copied < paths.size(); ++copied)
            result = copyBytes(paths.at(copied), targets.at(copied), stopped);
        for (const auto &lock : locks)
            lock->release();
        ownHold.reset();
    }
    locks.clear();
    if (result.outcome != Outcome::Copied) {
        // The copy that failed is gone already.
        for (int i = 0; i < copied - 1; ++i)
            QFile::remove(targets.at(i));
    }
    return result;
}
