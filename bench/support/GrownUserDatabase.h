#pragma once

#include <database/KOVDataBase.h>
#include <mainwindow/DatabaseFiles.h>
#include <sqlcipher/SqlCipherDriver.h>

#include <QCoreApplication>
#include <QDir>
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

// The grown user database of megabytes MB beside the program, made on the first run of that
// size; empty where it cannot be made.
inline QString madeOnce(int megabytes)
{
    const QString grown = QCoreApplication::applicationDirPath() + QStringLiteral("/backup-user-%1.db").arg(megabytes);
    if (QFileInfo::exists(grown) || grow(grown, megabytes))
        return grown;
    QFile::remove(grown);
    return QString();
}

// A client's folders under root, its program folder with the delivered files and its user folder
// with a copy of grown, the temporary folder temp; the databases opened from the program folder
// as the client opens them.
inline bool openClient(const QString &root, const QString &grown, const QString &temp)
{
    const QString program = root + QStringLiteral("/bin");
    const QString user = root + QStringLiteral("/Data");
    QDir().mkpath(program);
    QDir().mkpath(user);
    qputenv("TMPDIR", QFile::encodeName(temp));
    QFile::copy(QStringLiteral(KOV_DELIVERED_DB_DIR "/sys.db"), program + QStringLiteral("/sys.db"));
    QFile::copy(QStringLiteral(KOV_DELIVERED_DB_DIR "/mseg.db"), program + QStringLiteral("/mseg.db"));
    QFile::copy(grown, user + QStringLiteral("/user.db"));
    QDir::setCurrent(program);
    if (!KOVDataBase::createConnection(QStringLiteral(KOV_DB_PASSWORD), user))
        return false;
    DatabaseFiles::setProgramFolder(program);
    return true;
}

} // namespace GrownUserDatabase
