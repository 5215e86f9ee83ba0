#include "DbTestFixture.h"
#include "DebugCapture.h"
#include "DialogAnswerer.h"
#include "Screenshot.h"
#include "WidgetTest.h"

#include <database/KOVDataBase.h>
#include <database/TempFolder.h>
#include <mainwindow/DatabaseFiles.h>
#include <mainwindow/DialogDbBackupAndRecovery.h>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

#include <QApplication>
#include <QCryptographicHash>
#include <QFileDialog>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

namespace {

const QString kLibrary = QStringLiteral("KOVMain");
const QString kBackupDone = QStringLiteral("数据备份成功！");
const QString kBackupFailed = QStringLiteral("数据备份失败！");
const QString kRestoreDone = QStringLiteral("数据恢复成功，请重新启动程序后生效！");
const QString kRestoreFailed = QStringLiteral("数据恢复失败！");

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
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit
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

// An archive with exactly these entries, names taken literally (a name may climb out).
bool writeArchive(const QString &path, const QList<QPair<QString, QByteArray>> &files)
{
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdCreate))
        return false;
    for (const auto &file : files) {
        QuaZipFile entryFile(&zip);
        if (!entryFile.open(QIODevice::WriteOnly, QuaZipNewInfo(file.first))
            || entryFile.write(file.second) != file.second.size())
            return false;
        entryFile.close();
    }
    zip.close();
    return zip.getZipError() == ZIP_OK;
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

// Files left under temporary names beside the staged ones.
QStringList leftoverParts()
{
    QStringList parts;
    for (const QString &name : DatabaseFiles::names()) {
        const QString part = DatabaseFiles::staged(name) + QStringLiteral(".part");
        if (QFileInfo::exists(part))
            parts.append(part);
    }
    return parts;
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
            thread->wait();
    }

    std::atomic_int passes{0};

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
            KOVDataBase::updateBzjcCheckDealInfos(tasks, user, client);
            const QString name = QStringLiteral("%1-%2.txt").arg(id).arg(pass);
            KOVDataBase::addFileUpload(QStringLiteral("bzjc"), client, user, name,
                                       QStringLiteral("/tmp/") + name, QStringLiteral("1"),
                                       QStringLiteral("1"), QString());
            KOVDataBase::updateImportDir(name);
            ++passes;
        }
    }

    std::atomic_bool m_stop{false};
    std::vector<std::unique_ptr<QThread>> m_threads;
};

QPushButton *button(QWidget *dialog, const char *name)
{
    return dialog->findChild<QPushButton *>(QLatin1String(name));
}

// Notes the folder each file dialog opens in, beside the answerer that answers it.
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
            }
        });
        m_timer.start(5);
    }
    QStringList folders() const { return m_folders; }

private:
    QTimer m_timer;
    QPointer<QFileDialog> m_last;
    QStringList m_folders;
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

        // Archives to restore from.
        DialogDbBackupAndRecovery dialog;
        QVERIFY(dialog.archiveFiles(clientArchive(), liveFiles()));
        QVERIFY(writeArchive(archive("other"), {{"sys.db", "other sys"},
                                                {"user.db", "other user"},
                                                {"mseg.db", "other mseg"}}));
        QVERIFY(writeArchive(archive("nomseg"), {{"sys.db", "sys"}, {"user.db", "user"}}));
        // A user's file larger than any archive of the services may be.
        QVERIFY(writeArchive(archive("large"), {{"sys.db", "sys"},
                                                {"user.db", QByteArray(70 * 1024 * 1024, 'u')},
                                                {"mseg.db", "mseg"}}));
        QVERIFY(writeArchive(archive("evil"), {{"sys.db", "sys"}, {"user.db", "user"},
                                               {"mseg.db", "mseg"}, {"../evil", "evil"}}));
        writeFile(archive("text"), "not an archive\r\n");
    }

    void init()
    {
        for (const QString &name : DatabaseFiles::names())
            QFile::remove(DatabaseFiles::staged(name));
        KOVDataBase::updateExportDir(QString());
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

        QCOMPARE(answerer.seenTitles(),
                 QStringList({QStringLiteral("备份文件"), QStringLiteral("提示")}));
        QCOMPARE(answerer.seenTexts().last(), kBackupDone);
        QCOMPARE(watcher.folders(), QStringList(desktopDir()));
        QCOMPARE(KOVDataBase::getExportDir(), outDir());
        QCOMPARE(dialog.cursor().shape(), Qt::ArrowCursor);

        QCOMPARE(entries(target), DatabaseFiles::names());
        for (const QString &name : DatabaseFiles::names())
            QVERIFY2(entry(target, name) == content(DatabaseFiles::live(name)), qPrintable(name));
    }

    void cancelledBackupDoesNothing()
    {
        KOVDataBase::updateExportDir(outDir());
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

    // Four workers keep rewriting tables of many pages while the files are archived: each
    // archived file is a whole database that Debian's sqlcipher opens with the password.
    void backupWhileWorkersWriteIsConsistent()
    {
        TaskWriters writers;
        QTRY_VERIFY_WITH_TIMEOUT(writers.passes > 8, 60000);

        const QString target = outDir() + QStringLiteral("/busy.bak");
        DialogDbBackupAndRecovery dialog;
        const bool archived = dialog.archiveFiles(target, liveFiles());
        const int passesWhenArchived = writers.passes;
        QTRY_VERIFY_WITH_TIMEOUT(writers.passes > passesWhenArchived + 8, 60000);
        writers.stopAndWait();
        QVERIFY(archived);

        QTemporaryDir unpacked;
        QCOMPARE(runTool(QStringLiteral("unzip"),
                         {QStringLiteral("-q"), target, QStringLiteral("-d"), unpacked.path()}),
                 QByteArray());
        QString key = DbTestFixture::password();
        key.replace(QLatin1Char('\''), QLatin1String("''"));
        for (const QString &name : DatabaseFiles::names()) {
            const QByteArray answer = runTool(
                QStringLiteral("sqlcipher"), {unpacked.filePath(name)},
                QStringLiteral("PRAGMA key='%1';\nPRAGMA integrity_check;\n").arg(key).toUtf8());
            QVERIFY2(answer.trimmed().endsWith("\nok") || answer.trimmed() == "ok",
                     qPrintable(name + QStringLiteral(": ") + QString::fromUtf8(answer)));
        }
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

    void unwritableTargetShowsFailure()
    {
        DialogDbBackupAndRecovery dialog;
        DialogAnswerer answerer;
        answerer.setScreenshotLibrary(kLibrary);
        answerer.chooseFile(outDir() + QStringLiteral("/none/x.bak"));
        answerer.pressButton(QDialogButtonBox::Ok, QStringLiteral("backup-failed"));
        QTest::mouseClick(button(&dialog, "pushButtonBackup"), Qt::LeftButton);
        QCOMPARE(answerer.seenTitles(),
                 QStringList({QStringLiteral("备份文件"), QStringLiteral("提示")}));
        QCOMPARE(answerer.seenTexts().last(), kBackupFailed);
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
        QTest::mouseClick(button(&dialog, "pushButtonRecovery"), Qt::LeftButton);

        QCOMPARE(answerer.seenTitles(), titles);
        if (!message.isEmpty())
            QCOMPARE(answerer.seenTexts().last(), message);
        QCOMPARE(digest(liveFiles()), liveBefore);
        QCOMPARE(leftoverParts(), QStringList());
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
    QString tempDir() const { return m_root.path() + QStringLiteral("/tmp"); }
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

KOV_WIDGET_TEST_MAIN(tst_DialogDbBackupAndRecovery)

#include "tst_DialogDbBackupAndRecovery.moc"
