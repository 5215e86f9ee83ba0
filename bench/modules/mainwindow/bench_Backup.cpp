// The backup of a heavy user's databases (DialogDbBackupAndRecovery::archiveFiles): the three
// files of a program folder of its own, its user database grown to the size given (199 MB unless
// given), archived, and the archive restored (restoreFromArchive: unpacked, each file checked,
// staged). The grown user database is made once, beside the program, and taken again by later
// runs of the same size.
//   QT_QPA_PLATFORM=offscreen ./bench/bench_mainwindow_Backup [MB]
// Only calls that the builds before this one have too, so that the same source times them.

#include "GrownUserDatabase.h"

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

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const int megabytes = app.arguments().value(1, QStringLiteral("199")).toInt();
    if (megabytes <= 0) {
        std::printf("usage: bench_mainwindow_Backup [MB]\n");
        return 2;
    }
    const QString grown = GrownUserDatabase::madeOnce(megabytes);
    if (grown.isEmpty()) {
        std::printf("cannot make the user database\n");
        return 1;
    }

    QTemporaryDir root;
    QDir().mkpath(root.path() + QStringLiteral("/tmp"));
    if (!GrownUserDatabase::openClient(root.path(), grown, root.path() + QStringLiteral("/tmp"))) {
        std::printf("cannot open the databases\n");
        return 1;
    }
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
                double(QFileInfo(grown).size()) / 1024 / 1024,
                static_cast<long long>(backupMs), archived ? "done" : "FAILED",
                double(QFileInfo(archive).size()) / 1024 / 1024, static_cast<long long>(restoreMs),
                restored ? "done" : "FAILED");
    return archived && restored ? 0 : 1;
}
