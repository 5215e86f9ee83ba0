// The window beside the backup of a heavy user's databases: the backup dialog's button
// (DialogDbBackupAndRecovery) on the databases of bench_mainwindow_Backup (the user database grown
// to the size given, 199 MB unless given), the file chosen and the message answered as a user
// would. Meanwhile the window's thread reads the export folder every 50 ms, as its pages read
// the database, and a 10 ms timer of its own notes how late it comes. With --close-after ms the
// dialog is closed that long after the button, and it says how long the close took, whether an
// archive was left and when the backup's copies went. --temp makes folder the temporary folder
// (a small tmpfs: the message of a full one). --restore does the same for the restore's button
// (恢复) of an archive of those databases, written before the clock starts: the file chosen and
// the question answered Yes; with --close-after it says whether anything was staged once the
// process's end has waited for the restore (LetGoThreads::end), as the next start would find it.
//   QT_QPA_PLATFORM=offscreen ./bench/bench_mainwindow_BackupWindow [MB] [--close-after ms] [--temp folder]
//       [--restore]

#include "GrownUserDatabase.h"

#include <database/KOVDataBase.h>
#include <database/LetGoThreads.h>
#include <database/TempFolder.h>
#include <mainwindow/DatabaseFiles.h>
#include <mainwindow/DialogDbBackupAndRecovery.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QVector>

#include <algorithm>
#include <cstdio>

namespace {

struct Waits
{
    QVector<qint64> ms;
    void add(qint64 wait) { ms.append(wait); }
    qint64 percentile99() const
    {
        if (ms.isEmpty())
            return 0;
        QVector<qint64> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        return sorted.at(std::min<int>(sorted.size() - 1, int(sorted.size() * 0.99)));
    }
    qint64 longest() const { return ms.isEmpty() ? 0 : *std::max_element(ms.cbegin(), ms.cend()); }
    int over(qint64 bound) const { return int(std::count_if(ms.cbegin(), ms.cend(), [bound](qint64 w) { return w >= bound; })); }
};

QStringList backupFolders()
{
    return QDir(TempFolder::path()).entryList({QStringLiteral("backup-*")}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    int closeAfterMs = -1;
    const int close = int(args.indexOf(QStringLiteral("--close-after")));
    if (close >= 0) {
        closeAfterMs = args.value(close + 1).toInt();
        args.erase(args.begin() + close, args.begin() + std::min<int>(close + 2, args.size()));
    }
    QString temp;
    const int tempAt = int(args.indexOf(QStringLiteral("--temp")));
    if (tempAt >= 0) {
        temp = args.value(tempAt + 1);
        args.erase(args.begin() + tempAt, args.begin() + std::min<int>(tempAt + 2, args.size()));
    }
    const bool restore = args.removeAll(QStringLiteral("--restore")) > 0;
    const int megabytes = args.value(0, QStringLiteral("199")).toInt();
    if (megabytes <= 0 || (close >= 0 && closeAfterMs < 0) || (tempAt >= 0 && temp.isEmpty())) {
        std::printf("usage: bench_mainwindow_BackupWindow [MB] [--close-after ms] [--temp folder] [--restore]\n");
        return 2;
    }
    const QString grown = GrownUserDatabase::madeOnce(megabytes);
    if (grown.isEmpty()) {
        std::printf("cannot make the user database\n");
        return 1;
    }

    QTemporaryDir root;
    if (temp.isEmpty()) {
        temp = root.path() + QStringLiteral("/tmp");
        QDir().mkpath(temp);
    }
    if (!GrownUserDatabase::openClient(root.path(), grown, temp)) {
        std::printf("cannot open the databases\n");
        return 1;
    }
    const QString archive = root.path() + QStringLiteral("/backup.bak");

    DialogDbBackupAndRecovery dialog;
    QStringList databases;
    for (const QString &name : DatabaseFiles::names())
        databases.append(DatabaseFiles::live(name));
    if (restore && !dialog.archiveFiles(archive, databases)) {
        std::printf("cannot write the archive to restore\n");
        return 1;
    }
    dialog.show();
    // The user: chooses the archive's name, answers the question Yes, reads the message.
    QString message;
    QTimer answerer;
    QObject::connect(&answerer, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *files = qobject_cast<QFileDialog *>(modal)) {
            files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(archive);
            static_cast<QDialog *>(files)->accept();
        } else if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            if (QAbstractButton *yes = box->button(QMessageBox::Yes)) {
                yes->click();
                return;
            }
            message = box->text();
            box->accept();
        }
    });
    answerer.start(20);

    Waits reads;
    Waits lateness;
    QElapsedTimer clock;
    QTimer reader;
    QObject::connect(&reader, &QTimer::timeout, [&] {
        QElapsedTimer wait;
        wait.start();
        KOVDataBase::getExportDir();
        reads.add(wait.elapsed());
    });
    QTimer ticker;
    qint64 lastTick = 0;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        lateness.add(std::max<qint64>(0, now - lastTick - 10));
        lastTick = now;
    });

    auto *backup = dialog.findChild<QPushButton *>(restore ? QStringLiteral("pushButtonRecovery")
                                                           : QStringLiteral("pushButtonBackup"));
    qint64 closeMs = -1;
    qint64 endMs = -1;
    qint64 copiesGoneMs = -1;
    QTimer::singleShot(0, [&] {
        clock.start();
        reader.start(50);
        ticker.start(10);
        if (closeAfterMs >= 0) {
            QTimer::singleShot(closeAfterMs, [&] {
                QElapsedTimer closing;
                closing.start();
                dialog.close();
                closeMs = closing.elapsed();
                endMs = clock.elapsed();
            });
        }
        backup->click();
    });
    // The end: the message answered, or the dialog closed and its copies gone.
    QTimer end;
    QObject::connect(&end, &QTimer::timeout, [&] {
        if (closeAfterMs < 0 && !message.isEmpty() && endMs < 0)
            endMs = clock.elapsed();
        if (closeAfterMs >= 0 && closeMs >= 0 && copiesGoneMs < 0 && (restore || backupFolders().isEmpty()))
            copiesGoneMs = clock.elapsed() - endMs;
        if ((closeAfterMs < 0 && endMs >= 0) || (closeAfterMs >= 0 && copiesGoneMs >= 0) || clock.elapsed() > 300000)
            app.quit();
    });
    end.start(5);
    app.exec();

    std::printf("user database %.1f MB: ", double(QFileInfo(grown).size()) / 1024 / 1024);
    if (restore) {
        // What the next start would find: the process's end waits for a restore let go.
        QElapsedTimer ending;
        ending.start();
        const bool ended = LetGoThreads::end();
        QStringList staged;
        for (const QString &name : DatabaseFiles::names()) {
            if (QFileInfo::exists(DatabaseFiles::staged(name)))
                staged.append(name);
        }
        if (closeAfterMs < 0)
            std::printf("restore %lld ms, \"%s\"", static_cast<long long>(endMs), qPrintable(message));
        else
            std::printf("closed %d ms after the button: the close took %lld ms, %s, the end waited %lld ms%s, "
                        "staged: %s",
                        closeAfterMs, static_cast<long long>(closeMs),
                        message.isEmpty() ? "the restore stopped" : "the restore had ended",
                        static_cast<long long>(ending.elapsed()), ended ? "" : " (NOT ENDED)",
                        staged.isEmpty() ? "nothing" : qPrintable(staged.join(QLatin1Char(' '))));
    } else if (closeAfterMs < 0)
        std::printf("backup %lld ms, \"%s\"", static_cast<long long>(endMs), qPrintable(message));
    else
        std::printf("closed %d ms after the button: the close took %lld ms, %s, copies gone %lld ms after it",
                    closeAfterMs, static_cast<long long>(closeMs),
                    !message.isEmpty()            ? "the backup had ended"
                    : QFileInfo::exists(archive) ? "the archive whole (the close came as it took its name)"
                                                  : "no archive",
                    static_cast<long long>(copiesGoneMs));
    std::printf("; window reads %d, 99th percentile %lld ms, longest %lld ms, %d of 100 ms or more; "
                "timer late at most %lld ms, 99th percentile %lld ms\n",
                int(reads.ms.size()), static_cast<long long>(reads.percentile99()), static_cast<long long>(reads.longest()),
                reads.over(100), static_cast<long long>(lateness.longest()), static_cast<long long>(lateness.percentile99()));
    return endMs >= 0 ? 0 : 1;
}
