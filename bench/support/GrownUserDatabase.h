#pragma once

#include <sqlcipher/SqlCipherDriver.h>

#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

namespace GrownUserDatabase {

// A user database of the template's tables and a table of rows of some 120 bytes each, as a
// heavy user's task tables hold, until the file has megabytes MB.
inline bool grow(const QString &path, int megabytes)
{
    if (!QFile::copy(QStringLiteral(KOV_TEMPLATE_USER_DB), path))
        return false;
    bool ok = false;
    // The files are SQLCipher's: the connection's driver stands in for Qt's.
    SqlCipherDriver::registerAsQSqlite();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("grow"));
        db.setDatabaseName(path);
        db.setPassword(QStringLiteral(KOV_DB_PASSWORD));
        ok = db.open();
        QSqlQuery query(db);
        ok = ok && query.exec(QStringLiteral("CREATE TABLE BENCH_ROWS(ID INTEGER PRIMARY KEY, NAME VARCHAR(100), "
                                             "PATH VARCHAR(500), MEMO VARCHAR(100))"));
        for (int round = 0; ok && QFileInfo(path).size() < qint64(megabytes) * 1024 * 1024; ++round) {
            ok = query.exec(QStringLiteral("insert into BENCH_ROWS(NAME, PATH, MEMO) "
                                           "select 'numbers-' || n || '.txt', '/home/user/lists/' || n || '/numbers.txt', "
                                           "'memo ' || (n * 7919) from (with recursive r(n) as (select %1 union all "
                                           "select n + 1 from r where n < %1 + 99999) select n from r)")
                                .arg(round * 100000));
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("grow"));
    return ok;
}

} // namespace GrownUserDatabase
