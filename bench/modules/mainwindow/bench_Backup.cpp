// The backup of a heavy user's databases (DialogDbBackupAndRecovery::archiveFiles): the three
// files of a program folder of its own, its user database grown to the size given (199 MB unless
// given), archived, and the archive restored (restoreFromArchive: unpacked, each file checked,
// staged). The grown user database is made once, beside the program, and taken again by later
// runs of the same size.
//   QT_QPA_PLATFORM=offscreen ./bench/bench_mainwindow_Backup [MB]
// Only calls that the builds before this one have too, so that the same source times them.

#include <database/KOVDataBase.h>
#include <mainwindow/DatabaseFiles.h>
#include <mainwindow/DialogDbBackupAndRecovery.h>
#include <sqlcipher/SqlCipherDriver.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// A user database of the template's tables and a table of rows of some 120 bytes each, as a
// heavy user's task tables hold, until the file has megabytes MB.
bool growUserDatabase(const QString &path, int megabytes)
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

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const int megabytes = app.arguments().value(1, QStringLiteral("199")).toInt();
    if (megabytes <= 0) {
        std::printf("usage: bench_mainwindow_Backup [MB]\n");
        return 2;
    }
    const QString grown = QCoreApplication::applicationDirPath() + QStringLiteral("/backup-user-%1.db").arg(megabytes);
    if (!QFileInfo::exists(grown) && !growUserDatabase(grown, megabytes)) {
        QFile::remove(grown);
        std::printf("cannot make the user database\n");
        return 1;
    }

    QTemporaryDir root;
    const QString program = root.path() + QStringLiteral("/bin");
    const QString user = root.path() + QStringLiteral("/Data");
    QDir().mkpath(program);
    QDir().mkpath(user);
    QDir().mkpath(root.path() + QStringLiteral("/tmp"));
    qputenv("TMPDIR", QFile::encodeName(root.path() + QStringLiteral("/tmp")));
    QFile::copy(QStringLiteral(KOV_DELIVERED_DB_DIR "/sys.db"), program + QStringLiteral("/sys.db"));
    QFile::copy(QStringLiteral(KOV_DELIVERED_DB_DIR "/mseg.db"), program + QStringLiteral("/mseg.db"));
    QFile::copy(grown, user + QStringLiteral("/user.db"));
    QDir::setCurrent(program);
    if (!KOVDataBase::createConnection(QStringLiteral(KOV_DB_PASSWORD), user)) {
        std::printf("cannot open the databases\n");
        return 1;
    }
    DatabaseFiles::setProgramFolder(program);
    QStringList files;
    for (const QString &name : DatabaseFiles::names())
        files << DatabaseFiles::live(name);

    DialogDbBackupAndRecovery dialog;
    const QString archive = root.path() + QStringLiteral("/backup.bak");
    QElapsedTimer timer;
    timer.start();
    const bool archived = dialog.archiveFiles(archive, files);
    const qint64 backupMs = timer.restart();
    const bool restored = archived && dialog.restoreFromArchive(archive);
    const qint64 restoreMs = timer.elapsed();
    std::printf("user database %.1f MB: backup %lld ms (%s, archive %.1f MB), restore %lld ms (%s)\n",
                double(QFileInfo(user + QStringLiteral("/user.db")).size()) / 1024 / 1024,
                static_cast<long long>(backupMs), archived ? "done" : "FAILED",
                double(QFileInfo(archive).size()) / 1024 / 1024, static_cast<long long>(restoreMs),
                restored ? "done" : "FAILED");
    return archived && restored ? 0 : 1;
}
