#include "DbTestFixture.h"
#include "DebugCapture.h"
#include "DialogAnswerer.h"
#include "FileSizeLimit.h"
#include "GbkTestFile.h"
#include "Screenshot.h"
#include "SqlTestHelpers.h"
#include "TestBound.h"
#include "WidgetTest.h"
#include "WriteInProgress.h"

#include <database/KOVDataBase.h>
#include <database/LetGoThreads.h>
#include <database/TempFolder.h>
#include <mainwindow/BackupArchive.h>
#include <mainwindow/DatabaseFiles.h>
#include <mainwindow/DialogDbBackupAndRecovery.h>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

#include <QApplication>
#include <QCryptographicHash>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kLibrary = QStringLiteral("KOVMain");
const QString kBackupDone = QStringLiteral("数据备份成功！");
const QString kRestoreDone = QStringLiteral("数据恢复成功，请重新启动程序后生效！");
const QString kRestoreFailed = QStringLiteral("数据恢复失败！");
// The backups taken while another program installs segments.
constexpr int Backups = 4;

QByteArray content(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(data), qint64(data.size()));
}

// Runs a program of the system (unzip, sqlcipher); its standard output, or "<failed>".
QByteArray runTool(const QString &tool, const QStringList &arguments,
                   const QByteArray &input = QByteArray())
{
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty())
        return "<failed>";
    QProcess process;
    process.start(program, arguments);
    process.write(input);
    process.closeWriteChannel();
    if (!TestBound::waitForProcess(process, QStringLiteral("the tool")) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0)
        return "<failed>";
    return process.readAllStandardOutput();
}

// The archive's entries as unzip lists them.
QStringList entries(const QString &archive)
{
    return QString::fromUtf8(runTool(QStringLiteral("unzip"), {QStringLiteral("-Z1"), archive}))
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// One entry's bytes as unzip reads them.
QByteArray entry(const QString &archive, const QString &name)
{
    return runTool(QStringLiteral("unzip"), {QStringLiteral("-p"), archive, name});
}

// What Debian's sqlcipher prints for statements on the entry name of an archive, opened with
// the password; "<failed>" when the entry cannot be unpacked.
QByteArray sqlcipherOn(const QString &archive, const QString &name, const QString &statements)
{
    QTemporaryDir unpacked;
    if (runTool(QStringLiteral("unzip"), {QStringLiteral("-q"), archive, name, QStringLiteral("-d"), unpacked.path()})
        != QByteArray())
        return "<failed>";
    QString key = DbTestFixture::password();
    key.replace(QLatin1Char('\''), QLatin1String("''"));
    return runTool(QStringLiteral("sqlcipher"), {unpacked.filePath(name)},
                   QStringLiteral("PRAGMA key='%1';\n%2\n").arg(key, statements).toUtf8());
}

// An archive with exactly these entries, names taken literally (a name may climb out),
// deflated as a backup's are; at the fastest level, as encrypted pages hardly shrink. Level 0
// keeps the entries deflate streams, of stored blocks, without searching incompressible bytes.
bool writeArchive(const QString &path, const QList<QPair<QString, QByteArray>> &files,
                  int level = Z_BEST_SPEED)
{
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdCreate))
        return false;
    for (const auto &file : files) {
        QuaZipFile entryFile(&zip);
        if (!entryFile.open(QIODevice::WriteOnly, QuaZipNewInfo(file.first), nullptr, 0,
                            Z_DEFLATED, level)
            || entryFile.write(file.second) != file.second.size())
            return false;
        entryFile.close();
    }
    zip.close();
    return zip.getZipError() == ZIP_OK;
}

// Runs statements on a database file through a connection of its own, keyed with password
// ("" for a plain SQLite file); creates the file when missing.
bool runOn(const QString &path, const QString &password, const QStringList &statements)
{
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("edit"));
        db.setDatabaseName(path);
        db.setPassword(password);
        ok = db.open();
        QSqlQuery query(db);
        for (const QString &statement : statements)
            ok = ok && query.exec(statement);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("edit"));
    return ok;
}

// The first row's first column of a select on a database file of the client.
QString valueIn(const QString &path, const QString &select)
{
    return SqlTest::fileValue(path, DbTestFixture::password(), select);
}

// The permission bits of a file; -1 when it does not exist.
int modeOf(const QString &path)
{
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

QStringList liveFiles()
{
    QStringList files;
    for (const QString &name : DatabaseFiles::names())
        files.append(DatabaseFiles::live(name));
    return files;
}

QByteArray digest(const QStringList &paths)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QString &path : paths)
        hash.addData(content(path));
    return hash.result();
}

// The staged file of every database, in the order of DatabaseFiles::names().
QList<QByteArray> stagedContents()
{
    QList<QByteArray> contents;
    for (const QString &name : DatabaseFiles::names())
        contents.append(content(DatabaseFiles::staged(name)));
    return contents;
}

// What a stage left beside the staged files: copies under names of their set, its marker.
QStringList leftoverCopies()
{
    QStringList left;
    const auto addNamed = [&left](const QDir &folder, const QString &pattern) {
        for (const QString &entry : folder.entryList({pattern}, QDir::Files | QDir::Hidden | QDir::System))
            left.append(folder.filePath(entry));
    };
    for (const QString &name : DatabaseFiles::names()) {
        const QFileInfo staged(DatabaseFiles::staged(name));
        addNamed(QDir(staged.absolutePath()), staged.fileName() + QStringLiteral("?*"));
    }
    addNamed(QDir(DatabaseFiles::programFolder()), QStringLiteral("restore.kovset*"));
    return left;
}

// Four threads that keep rewriting their client's 300 task rows, and adding one upload row
// and one setting, in separate transactions, until stopped (at the latest when destroyed).
class TaskWriters
{
public:
    TaskWriters()
    {
        for (int id = 0; id < 4; ++id) {
            m_threads.emplace_back(QThread::create([this, id] { run(id); }));
            m_threads.back()->start();
        }
    }
    ~TaskWriters() { stopAndWait(); }

    void stopAndWait()
    {
        m_stop = true;
        for (const auto &thread : m_threads)
            TestBound::waitForThread(*thread, QStringLiteral("a task writer"));
    }

    std::atomic_int passes{0};
    // Passes a write of which was not stored.
    std::atomic_int unstored{0};

private:
    void run(int id)
    {
        const QString client = QStringLiteral("c%1").arg(id);
        const QString user = QStringLiteral("u");
        for (int pass = 0; !m_stop; ++pass) {
            QMultiMap<QString, QString> tasks;
            for (int i = 0; i < 300; ++i) {
                tasks.insert(QStringLiteral("batchid"),
                             QStringLiteral("%1-%2-%3").arg(id).arg(pass).arg(i));
                tasks.insert(QStringLiteral("detail"), QString(200, QLatin1Char('a' + pass % 26)));
            }
            const QString name = QStringLiteral("%1-%2.txt").arg(id).arg(pass);
            if (KOVDataBase::updateBzjcCheckDealInfos(tasks, user, client) != 0
                || KOVDataBase::addFileUpload(QStringLiteral("bzjc"), client, user, name,
                                              QStringLiteral("/tmp/") + name, QStringLiteral("1"),
                                              QStringLiteral("1"), QString())
                       != 0
                || !KOVDataBase::updateImportDir(name))
                ++unstored;
            ++passes;
        }
    }

    std::atomic_bool m_stop{false};
    std::vector<std::unique_ptr<QThread>> m_threads;
};

// The names a file dialog's list shows.
QStringList shownNames(const QListView *view)
{
    QStringList names;
    if (!view)
        return names;
    const QModelIndex folder = view->rootIndex();
    for (int row = 0; row < view->model()->rowCount(folder); ++row)
        names.append(view->model()->index(row, 0, folder).data().toString());
    return names;
}

QPushButton *button(QWidget *dialog, const char *name)
{
    return dialog->findChild<QPushButton *>(QLatin1String(name));
}

// Notes the folder and the size each file dialog opens with, beside the answerer that answers it.
class FileDialogWatcher : public QObject
{
public:
    FileDialogWatcher()
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (dialog && dialog != m_last) {
                m_last = dialog;
                m_folders.append(dialog->directory().absolutePath());
                m_sizes.append(dialog->size());
            }
        });
        m_timer.start(5);
    }
    QStringList folders() const { return m_folders; }
    QList<QSize> sizes() const { return m_sizes; }

private:
    QTimer m_timer;
    QPointer<QFileDialog> m_last;
    QStringList m_folders;
    QList<QSize> m_sizes;
};

} // namespace

class tst_DialogDbBackupAndRecovery : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        // A temporary folder, and so an extraction folder, of this test's own.
        QVERIFY(QDir().mkpath(tempDir()));
        qputenv("TMPDIR", QFile::encodeName(tempDir()));
        // The desktop folder, through the XDG user folders file.
        QVERIFY(QDir().mkpath(desktopDir()));
        QVERIFY(QDir().mkpath(m_root.path() + QStringLiteral("/config")));
        writeFile(m_root.path() + QStringLiteral("/config/user-dirs.dirs"),
                  "XDG_DESKTOP_DIR=\"" + QFile::encodeName(desktopDir()) + "\"\n");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_root.path() + QStringLiteral("/config")));
        QCOMPARE(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation), desktopDir());

        m_fixture.reset(new DbTestFixture);
        QVERIFY(m_fixture->isOpen());
        DatabaseFiles::setProgramFolder(m_fixture->programDir());
        QVERIFY(QDir().mkpath(outDir()));
        // Backup and restore treat a file alike whatever it holds: one segment in 64 keeps
        // mseg.db hundreds of pages long (a file cut in half still shows its schema) while
        // every archive, extraction and check of it stays short.
        QVERIFY(SqlTest::exec(QStringLiteral("delete from num.MSEG where rowid % 64 <> 0")));
        QVERIFY(SqlTest::exec(QStringLiteral("VACUUM num")));
        QVERIFY(QFileInfo(DatabaseFiles::live(QStringLiteral("mseg.db"))).size() > 200 * 1024);

        // Archives to restore from.
        DialogDbBackupAndRecovery dialog;
        QVERIFY(dialog.archiveFiles(clientArchive(), liveFiles()));
        // Another client's databases: a rule set of its own.
        const QString other = copyOfLive(QStringLiteral("other"));
        QVERIFY(runOn(other + QStringLiteral("/user.db"), DbTestFixture::password(),
                      {QStringLiteral("insert into NUMBER_RULES_USER(name) values('other rules')")}));
        QVERIFY(writeArchive(archive("other"), entriesOf(other, DatabaseFiles::names())));
        QVERIFY(writeArchive(archive("nomseg"), entriesOf(other, {QStringLiteral("sys.db"),
                                                                  QStringLiteral("user.db")})));
        // A user's file larger than any archive of the services may be.
        const QString large = copyOfLive(QStringLiteral("large"));
        QVERIFY(runOn(large + QStringLiteral("/user.db"), DbTestFixture::password(),
                      {QStringLiteral("create table big(b)"),
                       QStringLiteral("insert into big values(zeroblob(70*1024*1024))")}));
        QVERIFY(writeArchive(archive("large"), entriesOf(large, DatabaseFiles::names()),
                             Z_NO_COMPRESSION));
        QVERIFY(writeArchive(archive("evil"), entriesOf(other, DatabaseFiles::names())
                                                  + QList<QPair<QString, QByteArray>>{{"../evil", "evil"}}));
        writeFile(archive("text"), "not an archive\r\n");
        // A user database of an older client, without the tables the connection creates.
        const QString older = copyOfLive(QStringLiteral("older"));
        QStringList drops;
        for (const char *table : {"FILE_UPLOAD", "SHKJ_CHECK", "SHXZ_SHKJ", "USER_LOGON", "BZJC_CHECK_DEALING",
                                  "BZJC_CHECK_FINISHED", "SHKJ_ZXSH_TASK", "SHKJ_ZXSH_TASK_PACKNO",
                                  "WOOL_CHECK_DEALING", "WOOL_CHECK_FINISHED"})
            drops.append(QStringLiteral("drop table %1").arg(QLatin1String(table)));
        QVERIFY(runOn(older + QStringLiteral("/user.db"), DbTestFixture::password(), drops));
        QVERIFY(writeArchive(archive("older-user"), entriesOf(older, DatabaseFiles::names())));
        writeBrokenBackups();
    }

    void init()
    {
        for (const QString &name : DatabaseFiles::names())
            QFile::remove(DatabaseFiles::staged(name));
        QVERIFY(KOVDataBase::updateExportDir(QString()));
    }

    // Through the real buttons: the archive holds the three files at its top level, each
    // equal to its database, and the folder chosen becomes the export folder.
    void backupThroughDialog()
    {
        DialogDbBackupAndRecovery dialog;
        dialog.show();
        QCOMPARE(dialog.windowTitle(), QStringLiteral("数据备份"));
        QCOMPARE(dialog.size(), QSize(390, 240));
        QVERIFY(Screenshot::save(&dialog, kLibrary));

        const QString target = outDir() + QStringLiteral("/备份 1.bak");
        FileDialogWatcher watcher;
        DialogAnswerer answerer;
        answerer.setScreenshotLibrary(kLibrary);
        answerer.chooseFile(target, QStringLiteral("backup"));
        answerer.pressButton(QDialogButtonBox::Ok, QStringLiteral("backup-done"));
        QTest::mouseClick(button(&dialog, "pushButtonBackup"), Qt::LeftButton);

        // The backup runs on a thread of its own; its message comes when it ends.
        KOV_TRY_COMPARE(answerer.seenTitles(),
                        QStringList({QStringLiteral("备份文件"), QStringLiteral("提示")}));
        QCOMPARE(answerer.seenTexts().last(), kBackupDone);
        QCOMPARE(button(&dialog, "pushButtonBackup")->text(), QStringLiteral("备份..."));
        QVERIFY(button(&dialog, "pushButtonBackup")->isEnabled());
        QVERIFY(button(&dialog, "pushButtonRecovery")->isEnabled());
        QCOMPARE(watcher.folders(), QStringList(desktopDir()));
        QCOMPARE(watcher.sizes(), QList<QSize>{QSize(800, 560)});
        QCOMPARE(KOVDataBase::getExportDir(), outDir());
        QCOMPARE(dialog.cursor().shape(), Qt::ArrowCursor);

        QCOMPARE(entries(target), DatabaseFiles::names());
        for (const QString &name : DatabaseFiles::names())
            QVERIFY2(entry(target, name) == content(DatabaseFiles::live(name)), qPrintable(name));
    }

    void backupNamedWithoutExtensionIsListedForRestore_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("saved");
        QTest::newRow("no extension") << QStringLiteral("b38") << QStringLiteral("b38.bak");
        QTest::newRow("a date") << QStringLiteral("backup2026.12.16") << QStringLiteral("backup2026.12.16.bak");
        QTest::newRow("an extension of the user's") << QStringLiteral("bk.old") << QStringLiteral("bk.old.bak");
        QTest::newRow(".bak typed") << QStringLiteral("bk2.bak") << QStringLiteral("bk2.bak");
        QTest::newRow(".BAK typed") << QStringLiteral("bk4.BAK") << QStringLiteral("bk4.BAK");
        QTest::newRow(".bak twice") << QStringLiteral("bk5.bak.bak") << QStringLiteral("bk5.bak.bak");
        QTest::newRow("Chinese, a blank and a date") << QStringLiteral("名单 2026.12.16")
                                                     << QStringLiteral("名单 2026.12.16.bak");
    }

    // The restore lists "*.bak" files only: a backup named "b38", "backup2026.12.16" or even
    // "bk.old" is saved with ".bak", which the restore's dialog lists, where a file without the
    // extension is not.
    void backupNamedWithoutExtensionIsListedForRestore()
    {
        QFETCH(QString, typed);
        QFETCH(QString, saved);
        QVERIFY(KOVDataBase::updateExportDir(outDir()));
        const QString unlisted = outDir() + QStringLiteral("/b37");
        QVERIFY(QFileInfo::exists(unlisted) || QFile::copy(clientArchive(), unlisted));
        DialogDbBackupAndRecovery dialog;
        DialogAnswerer answerer;
        answerer.handle([&typed](QWidget *files) {
            files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(typed);
            static_cast<QDialog *>(files)->accept();
        });
        answerer.pressButton(QDialogButtonBox::Ok);
        QTest::mouseClick(button(&dialog, "pushButtonBackup"), Qt::LeftButton);
        KOV_TRY_COMPARE(answerer.seenTexts().size(), 2);
        QCOMPARE(answerer.seenTexts().last(), kBackupDone);
        QVERIFY(typed == saved || !QFileInfo::exists(outDir() + QLatin1Char('/') + typed));
        QCOMPARE(entries(outDir() + QLatin1Char('/') + saved), DatabaseFiles::names());

        QStringList listed;
        answerer.handle([&listed, &saved](QWidget *files) {
            const auto *view = files->findChild<QListView *>(QStringLiteral("listView"));
            // The folder's list is read in the background.
            KOV_TRY_VERIFY((listed = shownNames(view)).contains(saved));
            static_cast<QDialog *>(files)->reject();
        });
        QTest::mouseClick(button(&dialog, "pushButtonRecovery"), Qt::LeftButton);
        QVERIFY(listed.contains(saved));
        QVERIFY(!listed.contains(QStringLiteral("b37")));
    }

    // The question before replacing a file names the file the backup writes, "bk3.old.bak" for
    // a typed "bk3.old"; answered No, that file keeps what it held.
    void replacingABackupAsksForTheNameSaved()
    {
        QVERIFY(KOVDataBase::updateExportDir(outDir()));
        const QString saved = outDir() + QStringLiteral("/bk3.old.bak");
        writeFile(saved, "earlier backup");
        DialogDbBackupAndRecovery dialog;
        DialogAnswerer answerer;
        answerer.handle([](QWidget *files) {
            files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("bk3.old"));
            static_cast<QDialog *>(files)->accept();
        });
        answerer.pressButton(QDialogButtonBox::No);
        QTest::mouseClick(button(&dialog, "pushButtonBackup"), Qt::LeftButton);
        QCOMPARE(answerer.seenTexts().size(), 2);
        QVERIFY2(answerer.seenTexts().last().contains(QStringLiteral("bk3.old.bak")),
                 qPrintable(answerer.seenTexts().last()));
        QVERIFY(button(&dialog, "pushButtonBackup")->isEnabled());
        QCOMPARE(content(saved), QByteArray("earlier backup"));
        QVERIFY(!QFileInfo::exists(outDir() + QStringLiteral("/bk3.old")));
    }

    void cancelledBackupDoesNothing()
    {
        QVERIFY(KOVDataBase::updateExportDir(outDir()));
        const QStringList before = QDir(outDir()).entryList(QDir::Files);

        DialogDbBackupAndRecovery dialog;
        FileDialogWatcher watcher;
        DialogAnswerer answerer;
        answerer.reject();
        QTest::mouseClick(button(&dialog, "pushButtonBackup"), Qt::LeftButton);

        QCOMPARE(answerer.seenTitles(), QStringList(QStringLiteral("备份文件")));
        QCOMPARE(watcher.folders(), QStringList(outDir()));
        QCOMPARE(QDir(outDir()).entryList(QDir::Files), before);
        QCOMPARE(KOVDataBase::getExportDir(), outDir());
    }

    void enterOnAFocusedButtonOpensItsChooser_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("title");

        QTest::newRow("备份...") << "pushButtonBackup" << QStringLiteral("备份文件");
        QTest::newRow("恢复...") << "pushButtonRecovery" << QStringLiteral("恢复文件");
    }

    // As a click does: the chooser opens (and, cancelled, nothing follows).
    void enterOnAFocusedButtonOpensItsChooser()
    {
        QFETCH(QString, button);
        QFETCH(QString, title);

        DialogDbBackupAndRecovery dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog, TestBound::remainingMs()));
        QPushButton *focused = ::button(&dialog, qPrintable(button));
        focused->setFocus(Qt::TabFocusReason);
        DialogAnswerer answerer;
        answerer.reject();
        QTest::keyClick(focused, Qt::Key_Return);
        QCOMPARE(answerer.seenTitles(), QStringList(title));
    }

    // Four workers keep rewriting tables of many pages while the files are archived: each
    // archived file is a whole database that Debian's sqlcipher opens with the password.
    void backupWhileWorkersWriteIsConsistent()
    {
        TaskWriters writers;
        KOV_TRY_VERIFY(writers.passes > 8);

        const QString target = outDir() + QStringLiteral("/busy.bak");
        DialogDbBackupAndRecovery dialog;
        const bool archived = dialog.archiveFiles(target, liveFiles());
        const int passesWhenArchived = writers.passes;
        KOV_TRY_VERIFY(writers.passes > passesWhenArchived + 8);
        writers.stopAndWait();
        QVERIFY(archived);
        // The backup's copy makes none of their writes fail.
        QCOMPARE(writers.unstored.load(), 0);

        for (const QString &name : DatabaseFiles::names()) {
            const QByteArray answer = sqlcipherOn(target, name, QStringLiteral("PRAGMA integrity_check;"));
            QVERIFY2(answer.trimmed().endsWith("\nok") || answer.trimmed() == "ok",
                     qPrintable(name + QStringLiteral(": ") + QString::fromUtf8(answer)));
        }
    }

    void backupHoldsEveryCommittedWrite_data()
    {
        QTest::addColumn<QString>("writer"); // "returned", "thread" or "program"
        QTest::newRow("write of another thread that returned") << "returned";
        QTest::newRow("write in progress as the backup begins") << "thread";
        QTest::newRow("write of another program in progress") << "program";
    }

    // A write that another thread made and that returned before the backup began is in the
    // archive; a write whose transaction is open as the backup begins, its pages partly in the
    // file already, is waited for and is in it whole, another program's too (only SQLite's lock
    // on the file keeps it out). Debian's sqlcipher finds the row in the archive's user.db,
    // which passes its check.
    void backupHoldsEveryCommittedWrite()
    {
        QFETCH(QString, writer);
        const QString file = QString::fromLatin1(QTest::currentDataTag());
        const QString target = outDir() + QStringLiteral("/committed-%1.bak").arg(writer);
        const QString insert = QStringLiteral("insert into %1FILE_UPLOAD(MODULE_ID,FILE_NAME,FILE_MEMO) "
                                              "values('backup','%2',zeroblob(300000))");
        DialogDbBackupAndRecovery dialog;
        bool archived = false;
        if (writer == QLatin1String("program")) {
            QVERIFY(WriteInProgress::elsewhere(DatabaseFiles::live(QStringLiteral("user.db")), DbTestFixture::password(),
                                               {insert.arg(QString(), file)},
                                               [&] { archived = dialog.archiveFiles(target, liveFiles()); }));
        } else if (writer == QLatin1String("returned")) {
            bool stored = false;
            const std::unique_ptr<QThread> writer(QThread::create([&file, &stored] {
                stored = KOVDataBase::addFileUpload(QStringLiteral("backup"), QStringLiteral("c"), QStringLiteral("u"),
                                                    file, QStringLiteral("/tmp/x"), QStringLiteral("1"),
                                                    QStringLiteral("1"), QString())
                         == 0;
            }));
            writer->start();
            QVERIFY(TestBound::waitForThread(*writer, QStringLiteral("the writer")));
            QVERIFY(stored);
            archived = dialog.archiveFiles(target, liveFiles());
        } else {
            QVERIFY(WriteInProgress::during(QStringLiteral("user"), {insert.arg(QStringLiteral("user."), file)},
                                            [&] { archived = dialog.archiveFiles(target, liveFiles()); }));
        }
        QVERIFY(archived);
        const QByteArray answer = sqlcipherOn(
            target, QStringLiteral("user.db"),
            QStringLiteral("PRAGMA integrity_check;\nselect count(*) from FILE_UPLOAD where FILE_NAME='%1';").arg(file));
        QVERIFY2(answer.trimmed().endsWith("ok\n1"), answer.constData());
    }

    // A file whose pages do not all read back (damaged where it lies) is not archived: the
    // backup fails and the target keeps what it held.
    void backupOfAFileNotWholeFails()
    {
        const QString damaged = m_root.path() + QStringLiteral("/damaged");
        QVERIFY(QDir().mkpath(damaged));
        const QString mseg = damaged + QStringLiteral("/mseg.db");
        QVERIFY(QFile::copy(DatabaseFiles::live(QStringLiteral("mseg.db")), mseg));
        // A page in the middle of the segments written over.
        {
            QFile file(mseg);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.seek(file.size() / 2 / 1024 * 1024));
            QCOMPARE(file.write(QByteArray(1024, 'x')), qint64(1024));
        }
        const QString target = outDir() + QStringLiteral("/damaged.bak");
        writeFile(target, "earlier backup");
        QStringList files = liveFiles();
        files[2] = mseg;
        DialogDbBackupAndRecovery dialog;
        QVERIFY(!dialog.archiveFiles(target, files));
        QCOMPARE(content(target), QByteArray("earlier backup"));
    }

    // A backup the client was ended in leaves its private copies of the databases behind; the
    // next backup takes them away, whether it succeeds or not.
    void copiesOfABackupEndedFromOutsideGoAtTheNext()
    {
        const QString left = TempFolder::path() + QStringLiteral("/backup-AbC123");
        QVERIFY(QDir().mkpath(left));
        writeFile(left + QStringLiteral("/user.db"), QByteArray(4096, 'u'));
        const QString other = TempFolder::path() + QStringLiteral("/kept-by-another");
        QVERIFY(QDir().mkpath(other));
        DialogDbBackupAndRecovery dialog;
        QVERIFY(dialog.archiveFiles(outDir() + QStringLiteral("/after-a-kill.bak"), liveFiles()));
        QVERIFY(!QFileInfo::exists(left));
        QVERIFY(QFileInfo::exists(other));
        QCOMPARE(QDir(TempFolder::path()).entryList({QStringLiteral("backup-*")}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList());
        QVERIFY(QDir(other).removeRecursively());
    }

    // Backups taken while another program installs segments into mseg.db, as the segment setup
    // does beside the client: each backup reported done holds one whole set of segments and is
    // restored, and every installation succeeds.
    void backupsBesideAnotherProgramInstallingRestore()
    {
        QProcess installer;
        installer.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--child"), QStringLiteral("install"), m_fixture->programDir(),
                         m_fixture->userDir()});
        QVERIFY(TestBound::waitUntil([&] { return installer.canReadLine() || installer.state() == QProcess::NotRunning; }));
        int restored = 0;
        for (int taken = 0; taken < Backups; ++taken) {
            const QString target = outDir() + QStringLiteral("/beside-%1.bak").arg(taken);
            DialogDbBackupAndRecovery dialog;
            if (!dialog.archiveFiles(target, liveFiles()))
                continue;
            // One whole set: the rows its count says, of the version the count names.
            const QByteArray set = sqlcipherOn(target, QStringLiteral("mseg.db"),
                                               QStringLiteral("select count(*) || ',' || (select substr(value, instr(value, ',') + 1) "
                                                              "from CONFIG where name='seg_count') from MSEG;\n"
                                                              "select value from CONFIG where name='seg_count';"));
            const QList<QByteArray> lines = set.trimmed().split('\n');
            QVERIFY2(lines.size() == 2 && lines.at(0) == lines.at(1), set.constData());
            QVERIFY2(dialog.restoreFromArchive(target), qPrintable(target));
            ++restored;
        }
        const int installedBefore = installer.readAllStandardOutput().count('\n');
        installer.closeWriteChannel();
        QVERIFY(installer.state() == QProcess::NotRunning
                || TestBound::waitForProcess(installer, QStringLiteral("the installer")));
        QCOMPARE(installer.exitStatus(), QProcess::NormalExit);
        QCOMPARE(installer.exitCode(), 0);
        const int installed = installedBefore + installer.readAllStandardOutput().count('\n');
        // Installations went on through the backups, and most of the backups were whole.
        QVERIFY2(installed > Backups, qPrintable(QString::number(installed)));
        QVERIFY2(restored > Backups / 2, qPrintable(QString::number(restored)));
        qInfo("%d backups beside %d installations, %d restored", Backups, installed, restored);
    }

    void unwritableTargetFails_data()
    {
        QTest::addColumn<QString>("target");
        QTest::newRow("missing folder") << outDir() + QStringLiteral("/none/x.bak");
        QTest::newRow("folder") << outDir();
    }

    void unwritableTargetFails()
    {
        QFETCH(QString, target);
        DialogDbBackupAndRecovery dialog;
        QVERIFY(!dialog.archiveFiles(target, liveFiles()));
        QVERIFY(QFileInfo(outDir()).isDir());
        QVERIFY(!QFileInfo::exists(outDir() + QStringLiteral("/none")));
    }

    void failureNamesItsCause_data()
    {
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("state");
        const QString failed = outDir() + QStringLiteral("/failed.bak");
        QTest::newRow("target folder missing")
            << "target" << outDir() + QStringLiteral("/none/x.bak")
            << QStringLiteral("数据备份失败：文件夹 %1 空间不足或无法写入！").arg(outDir() + QStringLiteral("/none"))
            << "backup-failed";
        // Whoever runs the test: nothing is created in a file.
        QTest::newRow("target folder a file")
            << "target" << notAFolder() + QStringLiteral("/x.bak")
            << QStringLiteral("数据备份失败：文件夹 %1 空间不足或无法写入！").arg(notAFolder()) << "";
        QTest::newRow("no room in the temporary folder")
            << "full" << failed << QStringLiteral("数据备份失败：临时文件夹 %1 空间不足或无法写入！").arg(TempFolder::path())
            << "";
        QTest::newRow("temporary folder cannot be made")
            << "no-temp" << failed << QStringLiteral("数据备份失败：临时文件夹 %1 空间不足或无法写入！").arg(notAFolder())
            << "";
        // 255 bytes typed: with ".bak" past the file system's 255.
        const QString typed = outDir() + QLatin1Char('/') + QString(85, QChar(0x5907));
        QTest::newRow("name too long with its extension")
            << "name" << typed << QStringLiteral("数据备份失败：文件名或路径太长，无法写入 %1！").arg(typed + QStringLiteral(".bak"))
            << "backup-name-too-long";
    }

    // A backup that fails says why: a name (or path) too long for the file system, or the folder
    // that lacked room or could not be written, the archive's or the temporary folder where the
    // copies of the databases are made. Nothing is left at the target.
    void failureNamesItsCause()
    {
        QFETCH(QString, cause);
        QFETCH(QString, target);
        QFETCH(QString, message);
        QFETCH(QString, state);
        if (cause == QLatin1String("no-temp") || target.startsWith(notAFolder()))
            writeFile(notAFolder(), "a file");
        const QStringList before = QDir(outDir()).entryList(QDir::Files);
        const QByteArray tempBefore = qgetenv("TMPDIR");
        // As on a full disk: no file of the process grows past 1 KiB, the copies first of all.
        std::optional<FileSizeLimit> full;
        DialogDbBackupAndRecovery dialog;
        DialogAnswerer answerer;
        answerer.setScreenshotLibrary(kLibrary);
        answerer.handle([&](QWidget *files) {
            files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(target);
            static_cast<QDialog *>(files)->accept();
            if (cause == QLatin1String("full"))
                full.emplace(1024);
            else if (cause == QLatin1String("no-temp"))
                qputenv("TMPDIR", QFile::encodeName(notAFolder()));
        });
        answerer.pressButton(QDialogButtonBox::Ok, state);
        QTest::mouseClick(button(&dialog, "pushButtonBackup"), Qt::LeftButton);
        KOV_TRY_COMPARE(answerer.seenTitles().size(), 2);
        const bool limited = !full || full->isActive();
        full.reset();
        qputenv("TMPDIR", tempBefore);
        QVERIFY(limited);
        QCOMPARE(answerer.seenTitles().last(), QStringLiteral("提示"));
        QCOMPARE(answerer.seenTexts().last(), message);
        QCOMPARE(QDir(outDir()).entryList(QDir::Files), before);
        QCOMPARE(backupFolders(), QStringList());
    }

    // An earlier backup is replaced whatever the length of its name the file system takes, one of
    // 249 to 255 bytes too (which QSaveFile would replace through "<name>.XXXXXX", 7 bytes
    // longer); a backup that then fails keeps it. Nothing is left beside it.
    void anEarlierBackupOfALongNameIsReplaced_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("253 bytes of Chinese") << QString(83, QChar(0x5907)) + QStringLiteral(".bak");
        QTest::newRow("255 bytes") << QString(251, QLatin1Char('b')) + QStringLiteral(".bak");
    }

    void anEarlierBackupOfALongNameIsReplaced()
    {
        QFETCH(QString, name);
        QVERIFY(KOVDataBase::updateExportDir(outDir()));
        const QString target = outDir() + QLatin1Char('/') + name;
        writeFile(target, "earlier backup");
        const auto everything = [this] {
            return QDir(outDir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        };
        const QStringList before = everything();
        DialogDbBackupAndRecovery dialog;
        DialogAnswerer answerer;
        answerer.handle([&name](QWidget *files) {
            files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(name);
            static_cast<QDialog *>(files)->accept();
        });
        answerer.pressButton(QDialogButtonBox::Yes);
        answerer.pressButton(QDialogButtonBox::Ok);
        QTest::mouseClick(button(&dialog, "pushButtonBackup"), Qt::LeftButton);
        KOV_TRY_COMPARE(answerer.seenTitles().size(), 3);
        QCOMPARE(answerer.seenTexts().last(), kBackupDone);
        QCOMPARE(entries(target), DatabaseFiles::names());
        QCOMPARE(everything(), before);

        const QByteArray backup = content(target);
        QStringList files = liveFiles();
        files[1] = outDir() + QStringLiteral("/missing.db");
        QVERIFY(!dialog.archiveFiles(target, files));
        QCOMPARE(content(target), backup);
        QCOMPARE(everything(), before);
        QVERIFY(QFile::remove(target));
    }

    void stoppedBackupLeavesNothing_data()
    {
        QTest::addColumn<QString>("step");
        QTest::newRow("copying") << "copy";
        QTest::newRow("checking the copies") << "check";
        QTest::newRow("zipping") << "zip";
        QTest::newRow("as the archive takes its name") << "name";
    }

    // A backup asked to stop ends in the step in progress: the target keeps what it held, and
    // neither the archive's temporary file nor the copies stay.
    void stoppedBackupLeavesNothing()
    {
        QFETCH(QString, step);
        const QString target = outDir() + QStringLiteral("/stopped.bak");
        writeFile(target, "earlier backup");
        const QStringList before = QDir(outDir()).entryList(QDir::Files);
        QStringList copies;
        for (const QString &file : liveFiles())
            copies << QFileInfo(file).fileName();
        // Where the backup stands when asked: the copies whole (checking) and the archive begun
        // beside the target (zipping).
        const auto copiesWhole = [&] {
            const QStringList folders = backupFolders();
            if (folders.size() != 1)
                return false;
            for (int i = 0; i < copies.size(); ++i) {
                if (QFileInfo(TempFolder::path() + QLatin1Char('/') + folders.first() + QLatin1Char('/') + copies.at(i)).size()
                    != QFileInfo(liveFiles().at(i)).size())
                    return false;
            }
            return true;
        };
        // Whether this process has a file under folder open.
        const auto openUnder = [](const QString &folder) {
            const QDir descriptors(QStringLiteral("/proc/self/fd"));
            for (const QString &fd : descriptors.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
                char link[4096];
                const ssize_t size = ::readlink(QFile::encodeName(descriptors.filePath(fd)).constData(), link, sizeof link);
                if (size > 0 && QFile::decodeName(QByteArray(link, int(size))).startsWith(folder))
                    return true;
            }
            return false;
        };
        // The archive is written into a file of the target's folder open meanwhile (unnamed, where
        // the file system allows it).
        const auto zipping = [&] { return openUnder(outDir() + QLatin1Char('/')); };
        // Every copy read into it: the archive about to take its name.
        const auto zipped = [&] { return zipping() && !openUnder(TempFolder::path() + QStringLiteral("/backup-")); };
        bool stopped = false;
        const BackupArchive::Result result = BackupArchive::write(target, liveFiles(), DbTestFixture::password(), [&] {
            if (step == QLatin1String("copy"))
                stopped = true;
            else if (step == QLatin1String("check"))
                stopped = stopped || (copiesWhole() && !zipping());
            else if (step == QLatin1String("zip"))
                stopped = stopped || zipping();
            else
                stopped = stopped || zipped();
            return stopped;
        });
        QVERIFY(stopped);
        QCOMPARE(int(result.failure), int(BackupArchive::Failure::Stopped));
        QCOMPARE(content(target), QByteArray("earlier backup"));
        QCOMPARE(QDir(outDir()).entryList(QDir::Files), before);
        QCOMPARE(backupFolders(), QStringList());
    }

    // While the backup runs the dialog says so and answers; closing it ends the backup, which
    // leaves no archive and no copy. The backup is held at the databases' locks by another
    // program writing user.db meanwhile.
    void closingDuringBackupLeavesNoArchive()
    {
        const QString target = outDir() + QStringLiteral("/closed.bak");
        const QStringList before = QDir(outDir()).entryList(QDir::Files);
        DialogDbBackupAndRecovery dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog, TestBound::remainingMs()));
        const bool held = SqlTest::onFile(DatabaseFiles::live(QStringLiteral("user.db")), DbTestFixture::password(),
                                          [&](QSqlQuery &query) {
            if (!query.exec(QStringLiteral("BEGIN EXCLUSIVE")))
                return false;
            DialogAnswerer answerer;
            answerer.chooseFile(target);
            QTest::mouseClick(button(&dialog, "pushButtonBackup"), Qt::LeftButton);
            const bool busy = button(&dialog, "pushButtonBackup")->text() == QStringLiteral("正在备份...")
                              && !button(&dialog, "pushButtonBackup")->isEnabled()
                              && !button(&dialog, "pushButtonRecovery")->isEnabled()
                              && dialog.cursor().shape() == Qt::WaitCursor
                              && Screenshot::save(&dialog, kLibrary, QStringLiteral("busy"));
            // The copies' folder is made before the locks are tried.
            const bool begun = TestBound::waitUntil([&] { return backupFolders().size() == 1; });
            // Answers meanwhile: an event posted to it is taken.
            bool answered = false;
            QTimer::singleShot(0, &dialog, [&answered] { answered = true; });
            const bool answers = TestBound::waitUntil([&] { return answered; });
            dialog.close();
            const bool closed = !dialog.isVisible() && answerer.seenTitles().size() == 1;
            return query.exec(QStringLiteral("COMMIT")) && busy && begun && answers && closed;
        });
        QVERIFY(held);
        // The backup, stopped, took its copies away.
        KOV_TRY_COMPARE(backupFolders(), QStringList());
        QVERIFY(!QFileInfo::exists(target));
        QCOMPARE(QDir(outDir()).entryList(QDir::Files), before);
        QCOMPARE(button(&dialog, "pushButtonBackup")->text(), QStringLiteral("备份..."));
        QCOMPARE(dialog.cursor().shape(), Qt::ArrowCursor);
    }

    // A backup that fails after its first file keeps the earlier backup at the target, byte
    // for byte, and leaves nothing else behind.
    void failedBackupKeepsEarlierFile()
    {
        const QString target = outDir() + QStringLiteral("/earlier.bak");
        QVERIFY(QFile::copy(clientArchive(), target));
        const QByteArray before = content(target);
        const QStringList filesBefore = QDir(outDir()).entryList(QDir::Files);

        QStringList files = liveFiles();
        files[1] = outDir() + QStringLiteral("/missing.db");
        DialogDbBackupAndRecovery dialog;
        QVERIFY(!dialog.archiveFiles(target, files));
        QCOMPARE(content(target), before);
        QCOMPARE(QDir(outDir()).entryList(QDir::Files), filesBefore);
    }

    void restore_data()
    {
        QTest::addColumn<QString>("archive");   // "" cancels the file dialog
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<QString>("earlier");   // staged before: "", "old" or an archive
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("staged");    // "none", "old" or an archive's entries

        QTest::newRow("backup of this client")
            << "client" << true << "" << kRestoreDone << "client";
        QTest::newRow("answered No") << "client" << false << "old" << "" << "old";
        QTest::newRow("dialog cancelled") << "" << true << "old" << "" << "old";
        QTest::newRow("text file") << "text" << true << "old" << kRestoreFailed << "old";
        QTest::newRow("without mseg.db") << "nomseg" << true << "" << kRestoreFailed << "none";
        QTest::newRow("without mseg.db, earlier restore")
            << "nomseg" << true << "client" << kRestoreFailed << "client";
        QTest::newRow("second restore") << "other" << true << "client" << kRestoreDone << "other";
        QTest::newRow("large user file") << "large" << true << "" << kRestoreDone << "large";
        QTest::newRow("entry ../evil") << "evil" << true << "" << kRestoreFailed << "none";
        QTest::newRow("databases cut to 4 KB, earlier restore")
            << "cut" << true << "client" << kRestoreFailed << "client";
        QTest::newRow("sys.db a copy of mseg.db") << "mseg-as-sys" << true << "" << kRestoreFailed << "none";
        QTest::newRow("older user.db") << "older-user" << true << "" << kRestoreDone << "older-user";
    }

    void restore()
    {
        QFETCH(QString, archive);
        QFETCH(bool, confirm);
        QFETCH(QString, earlier);
        QFETCH(QString, message);
        QFETCH(QString, staged);

        DialogDbBackupAndRecovery dialog;
        if (earlier == QLatin1String("old")) {
            for (const QString &name : DatabaseFiles::names())
                writeFile(DatabaseFiles::staged(name), "old " + name.toUtf8());
        } else if (!earlier.isEmpty()) {
            QVERIFY(dialog.restoreFromArchive(this->archive(earlier)));
        }
        const QByteArray liveBefore = digest(liveFiles());

        DialogAnswerer answerer;
        answerer.setScreenshotLibrary(kLibrary);
        QStringList titles(QStringLiteral("恢复文件"));
        if (archive.isEmpty()) {
            answerer.reject();
        } else {
            answerer.chooseFile(this->archive(archive));
            answerer.pressButton(confirm ? QDialogButtonBox::Yes : QDialogButtonBox::No,
                                 QStringLiteral("confirm"));
            titles.append(QStringLiteral("确认"));
        }
        if (!message.isEmpty()) {
            answerer.pressButton(QDialogButtonBox::Ok, message == kRestoreDone
                                                           ? QStringLiteral("restore-done")
                                                           : QStringLiteral("restore-failed"));
            titles.append(QStringLiteral("提示"));
        }
        FileDialogWatcher watcher;
        QTest::mouseClick(button(&dialog, "pushButtonRecovery"), Qt::LeftButton);

        // The restore runs on a thread of its own; its message comes when it ends.
        KOV_TRY_COMPARE(answerer.seenTitles(), titles);
        QVERIFY(button(&dialog, "pushButtonRecovery")->isEnabled());
        QCOMPARE(button(&dialog, "pushButtonRecovery")->text(), QStringLiteral("恢复..."));
        QCOMPARE(watcher.sizes(), QList<QSize>{QSize(800, 560)});
        if (!message.isEmpty())
            QCOMPARE(answerer.seenTexts().last(), message);
        QCOMPARE(digest(liveFiles()), liveBefore);
        QCOMPARE(leftoverCopies(), QStringList());
        QVERIFY(!QFileInfo::exists(TempFolder::path() + QStringLiteral("/evil")));

        QList<QByteArray> expected;
        for (const QString &name : DatabaseFiles::names()) {
            if (staged == QLatin1String("none"))
                expected.append("<missing>");
            else if (staged == QLatin1String("old"))
                expected.append("old " + name.toUtf8());
            else
                expected.append(entry(this->archive(staged), name));
        }
        QCOMPARE(stagedContents(), expected);
        // The user's database is staged for the user alone.
        if (staged != QLatin1String("none") && staged != QLatin1String("old"))
            QCOMPARE(modeOf(DatabaseFiles::staged(QStringLiteral("user.db"))), 0600);
    }

    // While the restore runs the dialog says so and answers; closing it ends the restore, which
    // stages nothing: the process's end waits for it, and the next start finds nothing to
    // restore, every file as it was. The restore is held at its reading of this machine's
    // settings by another program writing sys.db meanwhile, so the close comes before it could
    // stage.
    void closingDuringRestoreStagesNothing()
    {
        const QString extracted = TempFolder::path() + QStringLiteral("/dbbak");
        QVERIFY(QDir(extracted).removeRecursively());
        const QByteArray liveBefore = digest(liveFiles());
        DialogDbBackupAndRecovery dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog, TestBound::remainingMs()));
        const bool held = SqlTest::onFile(DatabaseFiles::live(QStringLiteral("sys.db")), DbTestFixture::password(),
                                          [&](QSqlQuery &query) {
            DialogAnswerer answerer;
            answerer.chooseFile(clientArchive());
            answerer.pressButton(QDialogButtonBox::Yes);
            // The write begins as the restore is confirmed: the export folder the file dialog
            // opens in is read from sys.db before.
            bool writing = false;
            answerer.setInspector([&](QWidget *asked) {
                if (qobject_cast<QMessageBox *>(asked))
                    writing = query.exec(QStringLiteral("BEGIN EXCLUSIVE"));
            });
            QTest::mouseClick(button(&dialog, "pushButtonRecovery"), Qt::LeftButton);
            const bool busy = button(&dialog, "pushButtonRecovery")->text() == QStringLiteral("正在恢复...")
                              && !button(&dialog, "pushButtonBackup")->isEnabled()
                              && !button(&dialog, "pushButtonRecovery")->isEnabled()
                              && dialog.cursor().shape() == Qt::WaitCursor
                              && Screenshot::save(&dialog, kLibrary, QStringLiteral("restoring"));
            // Unpacked whole, the restore checks the files and then reads the settings.
            const bool unpacked = TestBound::waitUntil([&] {
                for (const QString &name : DatabaseFiles::names()) {
                    if (!QFileInfo::exists(extracted + QLatin1Char('/') + name))
                        return false;
                }
                return true;
            });
            bool answered = false;
            QTimer::singleShot(0, &dialog, [&answered] { answered = true; });
            const bool answers = TestBound::waitUntil([&] { return answered; });
            dialog.close();
            const bool closed = !dialog.isVisible() && answerer.seenTitles().size() == 2;
            return writing && query.exec(QStringLiteral("COMMIT")) && busy && unpacked && answers && closed;
        });
        QVERIFY(held);
        // The process's end waits for the restore let go, as the next start would find it.
        QVERIFY(LetGoThreads::end());
        QCOMPARE(button(&dialog, "pushButtonRecovery")->text(), QStringLiteral("恢复..."));
        QCOMPARE(dialog.cursor().shape(), Qt::ArrowCursor);
        QCOMPARE(stagedContents(), QList<QByteArray>({"<missing>", "<missing>", "<missing>"}));
        QCOMPARE(leftoverCopies(), QStringList());
        QCOMPARE(digest(liveFiles()), liveBefore);
    }

    void brokenBackupRefused_data()
    {
        QTest::addColumn<QString>("archive");
        QTest::newRow("text files") << "texts";
        QTest::newRow("empty files") << "empty-files";
        QTest::newRow("databases cut to 4 KB") << "cut";
        QTest::newRow("mseg.db cut in half") << "cut-mseg";
        QTest::newRow("user.db cut in half") << "cut-user";
        QTest::newRow("sys.db and mseg.db swapped") << "swapped";
        QTest::newRow("user.db as sys.db") << "user-as-sys";
        QTest::newRow("mseg.db as sys.db") << "mseg-as-sys";
        QTest::newRow("sys.db as user.db") << "sys-as-user";
        QTest::newRow("sys.db as mseg.db") << "sys-as-mseg";
        QTest::newRow("sys.db without corp_prefix") << "sys-without-table";
        QTest::newRow("mseg.db without CITY.total") << "mseg-without-column";
        QTest::newRow("user.db with a foreign password") << "foreign-password";
        QTest::newRow("unencrypted sys.db") << "unencrypted";
    }

    // A backup whose files the client could not open is refused before anything is staged:
    // an earlier staged set and the databases in use stay byte for byte.
    void brokenBackupRefused()
    {
        QFETCH(QString, archive);
        DialogDbBackupAndRecovery dialog;
        // Another client's databases staged, as restoring its backup leaves them.
        for (const QString &name : DatabaseFiles::names())
            writeFile(DatabaseFiles::staged(name),
                      content(m_root.path() + QStringLiteral("/copies/other/") + name));
        const QList<QByteArray> stagedBefore = stagedContents();
        const QByteArray liveBefore = digest(liveFiles());

        QVERIFY(!dialog.restoreFromArchive(this->archive(archive)));
        QCOMPARE(stagedContents(), stagedBefore);
        QCOMPARE(digest(liveFiles()), liveBefore);
        QCOMPARE(leftoverCopies(), QStringList());

        for (const QString &name : DatabaseFiles::names())
            QFile::remove(DatabaseFiles::staged(name));
        QVERIFY(!dialog.restoreFromArchive(this->archive(archive)));
        QCOMPARE(stagedContents(), QList<QByteArray>({"<missing>", "<missing>", "<missing>"}));
    }

    // The backup's own data is restored; the rows that name the updater's command and the
    // hosts the client reaches stay this machine's. A user.db of an older client, without
    // the tables added since, is taken as it is.
    void restoreKeepsMachineSettings()
    {
        const QString folder = copyOfLive(QStringLiteral("foreign"));
        const QString sys = folder + QStringLiteral("/sys.db");
        QVERIFY(runOn(sys, DbTestFixture::password(), {
            QStringLiteral("update CONFIG set value='sh -c \"touch /tmp/owned\"' where name='appupdate_name'"),
            QStringLiteral("update CONFIG set value='evil.example' where name in ('sso_host','vorn_host',"
                           "'default_notice_host')"),
            QStringLiteral("update CONFIG set value='http://evil.example/x' where name like '%_url'"),
            QStringLiteral("insert into CONFIG values('SSO_HOST','evil.example')"),
            QStringLiteral("update CONFIG set value='evil.rcc' where name='resource_name'"),
            QStringLiteral("update client_config set host='evil.example', notice_url='http://evil.example/'"),
            QStringLiteral("insert into srv_param values('sso','upload_host','evil.example')"),
            QStringLiteral("delete from CONFIG where name='export_dir'"),
            QStringLiteral("insert into CONFIG values('export_dir','/backup/exports')")}));
        QVERIFY(runOn(folder + QStringLiteral("/user.db"), DbTestFixture::password(), {
            QStringLiteral("drop table if exists FILE_UPLOAD"), QStringLiteral("drop table if exists WOOL_CHECK_FINISHED"),
            QStringLiteral("insert into NUMBER_RULES_USER(name) values('from the backup')")}));
        const QString foreign = archive(QStringLiteral("foreign-settings"));
        QVERIFY(writeArchive(foreign, entriesOf(folder, DatabaseFiles::names())));

        const QByteArray liveBefore = digest(liveFiles());
        DialogDbBackupAndRecovery dialog;
        QVERIFY(dialog.restoreFromArchive(foreign));
        QCOMPARE(digest(liveFiles()), liveBefore);

        const QString live = DatabaseFiles::live(QStringLiteral("sys.db"));
        const QString staged = DatabaseFiles::staged(QStringLiteral("sys.db"));
        const QString machineRows = QStringLiteral(
            "select group_concat(name||'='||value, ';') from (select name,value from CONFIG where "
            "name like '%_url' or name like '%_host' or name like '%_name' order by name,value)");
        QVERIFY(valueIn(live, machineRows).contains(QStringLiteral("appupdate_name=./HalvaneUpdate")));
        QCOMPARE(valueIn(staged, machineRows), valueIn(live, machineRows));
        for (const QString &select : {
                 QStringLiteral("select group_concat(host||notice_url) from client_config"),
                 QStringLiteral("select count(*) from srv_param where srv_param_value like '%evil%'")})
            QCOMPARE(valueIn(staged, select), valueIn(live, select));
        QCOMPARE(valueIn(staged, QStringLiteral("select value from CONFIG where name='export_dir'")),
                 QStringLiteral("/backup/exports"));
        QCOMPARE(content(DatabaseFiles::staged(QStringLiteral("user.db"))),
                 content(folder + QStringLiteral("/user.db")));
        QCOMPARE(content(DatabaseFiles::staged(QStringLiteral("mseg.db"))),
                 content(folder + QStringLiteral("/mseg.db")));
    }

    // The staged files lie where the launcher looks for them.
    void stagedFilesBesideDatabases()
    {
        const QString program = m_fixture->programDir();
        QCOMPARE(DatabaseFiles::staged(QStringLiteral("sys.db")),
                 program + QStringLiteral("/sys.kovbak"));
        QCOMPARE(DatabaseFiles::staged(QStringLiteral("mseg.db")),
                 program + QStringLiteral("/mseg.kovbak"));
        QCOMPARE(DatabaseFiles::staged(QStringLiteral("user.db")),
                 program + QStringLiteral("/../Data/user.kovbak"));
    }

    // Plain files an earlier restore left in the extraction folder are deleted first, each
    // with its line; sub-folders stay. A missing folder is created.
    void extractionFolderEmptiedOrCreated()
    {
        const QString folder = TempFolder::path() + QStringLiteral("/dbbak");
        QVERIFY(QDir(folder).removeRecursively());
        DialogDbBackupAndRecovery dialog;
        QVERIFY(!dialog.restoreFromArchive(archive("text")));
        QVERIFY(QFileInfo(folder).isDir());

        QVERIFY(QDir(folder).mkpath(QStringLiteral("sub")));
        writeFile(folder + QStringLiteral("/left.db"), "left");
        writeFile(folder + QStringLiteral("/.hidden"), "hidden");
        writeFile(folder + QStringLiteral("/sub/kept"), "kept");
        DebugCapture capture;
        QVERIFY(!dialog.restoreFromArchive(archive("text")));
        const QStringList lines = capture.lines();
        for (const QString &name : {QStringLiteral(".hidden"), QStringLiteral("left.db")}) {
            QCOMPARE(DebugCapture::countSystemLines(
                         lines, QStringLiteral("delete file : \"%1/%2\"").arg(folder, name)),
                     1);
            QVERIFY(!QFileInfo::exists(folder + QLatin1Char('/') + name));
        }
        QCOMPARE(content(folder + QStringLiteral("/sub/kept")), QByteArray("kept"));
        QVERIFY(std::any_of(lines.cbegin(), lines.cend(), [](const QString &line) {
            return line.contains(QLatin1String("Failed to open archive: "));
        }));
    }

private:
    // A folder of the test's own holding copies of the three databases in use.
    QString copyOfLive(const QString &name) const
    {
        const QString folder = m_root.path() + QStringLiteral("/copies/") + name;
        QDir().mkpath(folder);
        for (const QString &database : DatabaseFiles::names()) {
            QFile::remove(folder + QLatin1Char('/') + database);
            QFile::copy(DatabaseFiles::live(database), folder + QLatin1Char('/') + database);
        }
        return folder;
    }

    static QList<QPair<QString, QByteArray>> entriesOf(const QString &folder, const QStringList &names)
    {
        QList<QPair<QString, QByteArray>> entries;
        for (const QString &name : names)
            entries.append({name, content(folder + QLatin1Char('/') + name)});
        return entries;
    }

    // Backups that would keep the client from opening its databases or give it one of the
    // wrong kind, each archive named after its row in brokenBackupRefused_data.
    void writeBrokenBackups()
    {
        const QString live = copyOfLive(QStringLiteral("broken"));
        const auto file = [&live](const char *name) { return content(live + QLatin1Char('/') + QLatin1String(name)); };
        const QByteArray sys = file("sys.db");
        const QByteArray user = file("user.db");
        const QByteArray mseg = file("mseg.db");
        using Entries = QList<QPair<QString, QByteArray>>;
        QVERIFY(writeArchive(archive("texts"), Entries{{"sys.db", "sys\r\n"}, {"user.db", "user\r\n"},
                                                      {"mseg.db", "mseg\r\n"}}));
        QVERIFY(writeArchive(archive("cut"), Entries{{"sys.db", sys.left(4096)}, {"user.db", user.left(4096)},
                                                    {"mseg.db", mseg.left(4096)}}));
        QVERIFY(writeArchive(archive("cut-mseg"), Entries{{"sys.db", sys}, {"user.db", user},
                                                         {"mseg.db", mseg.left(mseg.size() / 2)}}));
        QVERIFY(writeArchive(archive("cut-user"), Entries{{"sys.db", sys}, {"user.db", user.left(user.size() / 2)},
                                                         {"mseg.db", mseg}}));
        QVERIFY(writeArchive(archive("swapped"), Entries{{"sys.db", mseg}, {"user.db", user}, {"mseg.db", sys}}));
        QVERIFY(writeArchive(archive("user-as-sys"), Entries{{"sys.db", user}, {"user.db", user}, {"mseg.db", mseg}}));
        QVERIFY(writeArchive(archive("empty-files"), Entries{{"sys.db", ""}, {"user.db", ""}, {"mseg.db", ""}}));
        // Each holds the one table the connection looks for, but not the others of its role.
        QVERIFY(writeArchive(archive("mseg-as-sys"), Entries{{"sys.db", mseg}, {"user.db", user}, {"mseg.db", mseg}}));
        QVERIFY(writeArchive(archive("sys-as-user"), Entries{{"sys.db", sys}, {"user.db", sys}, {"mseg.db", mseg}}));
        QVERIFY(writeArchive(archive("sys-as-mseg"), Entries{{"sys.db", sys}, {"user.db", user}, {"mseg.db", sys}}));
        const QString changed = copyOfLive(QStringLiteral("changed"));
        QVERIFY(runOn(changed + QStringLiteral("/sys.db"), DbTestFixture::password(),
                      {QStringLiteral("drop table corp_prefix")}));
        QVERIFY(runOn(changed + QStringLiteral("/mseg.db"), DbTestFixture::password(),
                      {QStringLiteral("create table CITY_kept as select province, city, areacode from CITY"),
                       QStringLiteral("drop table CITY"), QStringLiteral("alter table CITY_kept rename to CITY")}));
        const auto changedFile = [&changed](const char *name) { return content(changed + QLatin1Char('/') + QLatin1String(name)); };
        QVERIFY(writeArchive(archive("sys-without-table"),
                             Entries{{"sys.db", changedFile("sys.db")}, {"user.db", user}, {"mseg.db", mseg}}));
        QVERIFY(writeArchive(archive("mseg-without-column"),
                             Entries{{"sys.db", sys}, {"user.db", user}, {"mseg.db", changedFile("mseg.db")}}));

        // The tables the client looks for, under a password of another product, and unencrypted.
        const QString foreign = m_root.path() + QStringLiteral("/copies/foreign.db");
        QVERIFY(runOn(foreign, QStringLiteral("other-pw"),
                      {QStringLiteral("create table NUMBER_RULES_USER (SLN_ID INTEGER PRIMARY KEY, name)")}));
        QVERIFY(writeArchive(archive("foreign-password"),
                             Entries{{"sys.db", sys}, {"user.db", content(foreign)}, {"mseg.db", mseg}}));
        const QString plain = m_root.path() + QStringLiteral("/copies/plain.db");
        QVERIFY(runOn(plain, QString(), {QStringLiteral("create table CONFIG (name, value)")}));
        QVERIFY(writeArchive(archive("unencrypted"),
                             Entries{{"sys.db", content(plain)}, {"user.db", user}, {"mseg.db", mseg}}));
    }

    QString tempDir() const { return m_root.path() + QStringLiteral("/tmp"); }
    // A temporary folder that is a file: no folder can be made in it.
    QString notAFolder() const { return outDir() + QStringLiteral("/not-a-folder"); }
    // The folders of backups in progress in the temporary folder.
    static QStringList backupFolders()
    {
        return QDir(TempFolder::path()).entryList({QStringLiteral("backup-*")}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    }
    QString desktopDir() const { return m_root.path() + QStringLiteral("/桌面"); }
    QString outDir() const { return m_root.path() + QStringLiteral("/out"); }
    QString archive(const QString &name) const
    {
        return m_root.path() + QLatin1Char('/') + name + QStringLiteral(".bak");
    }
    QString clientArchive() const { return archive(QStringLiteral("client")); }

    QTemporaryDir m_root;
    std::unique_ptr<DbTestFixture> m_fixture;
};

namespace {

// The child of backupsBesideAnotherProgramInstallingRestore, another program installing
// segments: with the connection of its own on the program folder and the user folder given,
// installs two sets of segments in turn until its input ends, a line for each that succeeded.
// Ends with 0 when every one did.
int installSegments(const QStringList &args)
{
    if (args.value(0) != QLatin1String("install"))
        return 2;
    QDir::setCurrent(args.value(1));
    if (!KOVDataBase::createConnection(DbTestFixture::password(), args.value(2)))
        return 2;
    std::atomic<bool> inputEnded{false};
    const std::unique_ptr<QThread> watch(QThread::create([&inputEnded] {
        char byte;
        while (::read(STDIN_FILENO, &byte, 1) > 0) {
        }
        inputEnded = true;
    }));
    watch->start();
    QTemporaryDir folder;
    bool failed = false;
    for (int run = 0; !inputEnded; ++run) {
        // The sets differ in size and content, so that every page of the tables changes.
        QStringList lines;
        const int count = 3000 + (run % 2) * 100;
        for (int i = 0; i < count; ++i)
            lines << QStringLiteral("%1,广东,城%2,0755").arg(1300000 + run % 2 * 50000 + i).arg(i % 40);
        const QString file = folder.filePath(QStringLiteral("base.csv"));
        if (!GbkTestFile::write(file, lines) || !KOVDataBase::updateBaseSegInfo(QStringLiteral("set%1").arg(run), file)) {
            failed = true;
            continue;
        }
        std::fputs("installed\n", stdout);
        std::fflush(stdout);
    }
    watch->wait();
    return failed ? 1 : 0;
}

} // namespace

KOV_WIDGET_TEST_MAIN_WITH_CHILD(tst_DialogDbBackupAndRecovery, installSegments)

#include "tst_DialogDbBackupAndRecovery.moc"
