#pragma once

#include "SqlTestHelpers.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

// What SQLite leaves beside a database file, made without killing a program: copies taken
// while a connection of their own writes the database, as a program killed at that moment (or
// one that keeps a write-ahead log open) leaves them (SqlTest::onFile).
namespace LeftSideFiles {

namespace Detail {

inline QByteArray content(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Copies from + suffix to to + suffix for each suffix, replacing what was there.
inline bool copyAll(const QString &from, const QString &to, const QStringList &suffixes)
{
    for (const QString &suffix : suffixes) {
        QFile::remove(to + suffix);
        if (!QFile::copy(from + suffix, to + suffix))
            return false;
    }
    return true;
}

} // namespace Detail

// target and target + "-journal": database in the middle of a transaction of statements, some
// of its pages already written to the file (a page cache of ten pages spills them before the
// commit), with the hot journal that holds what they replaced. The transaction then rolls
// back: database stays as it was.
inline bool hotJournal(const QString &database, const QString &password,
                       const QStringList &statements, const QString &target)
{
    const QByteArray before = Detail::content(database);
    return SqlTest::onFile(database, password, [&](QSqlQuery &query) {
        const bool copied = query.exec(QStringLiteral("PRAGMA cache_size=10"))
                            && query.exec(QStringLiteral("BEGIN")) && SqlTest::execAll(query, statements)
                            && Detail::content(database) != before
                            && Detail::copyAll(database, target, {QString(), QStringLiteral("-journal")});
        query.exec(QStringLiteral("ROLLBACK"));
        return copied;
    });
}

// target, target + "-wal" and target + "-shm": database switched to a write-ahead log, with
// statements committed into the log and not yet into the file, as a program that keeps the
// log open leaves them. Closing the connection then takes the log into database.
inline bool writeAheadLog(const QString &database, const QString &password,
                          const QStringList &statements, const QString &target)
{
    return SqlTest::onFile(database, password, [&](QSqlQuery &query) {
        if (!query.exec(QStringLiteral("PRAGMA journal_mode=WAL")) || !query.next()
            || query.value(0).toString() != QLatin1String("wal"))
            return false;
        query.finish();
        return SqlTest::execAll(query, statements)
               && Detail::copyAll(database, target,
                                  {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")});
    });
}

} // namespace LeftSideFiles
