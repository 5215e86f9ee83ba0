/*
 * Drives the upload dialog end to end: a file is picked through its open button, the options are
 * chosen and submitted, and the test then reads the FILE_UPLOAD queue rows and the files under the
 * user's cache folder. Segment files are split into one cached .txt per trimmed, non-blank line
 * inside a folder named by a timestamp. Number files in multi-task mode are queued by their own
 * path. Zip archives are unpacked flat into such a folder. Refusals are checked through the
 * captured message texts, in order. init empties the queue table and the cache before each test,
 * and cleanupTestCase removes the whole user folder the run created.
 */
#include <numcheck/DialogSubmit.h>

#include <DbTestFixture.h>
#include <DialogAnswerer.h>
#include <FileTestHelpers.h>
#include <SqlTestHelpers.h>
#include <TestBound.h>
#include <WidgetTest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QDirIterator>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

using Row = QMap<QString, QString>;

namespace {

const QString ClientId = QStringLiteral("tekh");
const QString Library = QStringLiteral("KOVNumCheck");
// In these tests, this second message follows every failed split or unpack in multi-task mode.
const QString MultiTaskRefused = QStringLiteral("您选择多任务模式，但无法对文件进行拆分，请检查文件格式是否有效");

// The queue rows of the module, client and user, oldest first.
QList<Row> queuedRows(const QString &userCode)
{
    // rowsBy keys the rows by fileid as strings, and string order would put "10" before "9". The
    // ids are therefore sorted as numbers, so keys "10" and "9" come out as 9 then 10.
    const auto rows = SqlTest::rowsBy(KOVDataBase::getAllUpload("bzjc", ClientId, userCode), "fileid");
    QList<Row> ordered;
    QList<int> ids;
    for (const QString &id : rows.keys())
        ids << id.toInt();
    std::sort(ids.begin(), ids.end());
    for (int id : ids)
        ordered << rows.value(QString::number(id));
    return ordered;
}

} // namespace

class tst_DialogSubmit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void multiTaskIsOffAtFirst();
    void segmentFileIsSplitIntoOneFilePerLine();
    void segmentFileSizeLimit_data();
    void segmentFileSizeLimit();
    void segmentLineNamingAnotherFolderEndsTheSplit();
    void numberTextFileInMultiTaskModeIsQueuedWhole();
    void archiveIsUnpackedFlat();
    void archiveWithoutTextFilesIsRefused();
    void userCodeNamingAnotherFolderIsRefused();

private:
    // A shown dialog for the user, with the file chosen through its open button.
    std::unique_ptr<DialogSubmit> openDialog(const QString &file, const QString &userCode);
    // Picks the options, types the memo and presses "确定".
    void submit(DialogSubmit &dialog, bool segments, bool multiTask, const QString &memo = QString());
    // Resolves to <program dir>/../Data/<user>/cache/bzjc/upload, the folder the dialog writes
    // split and unpacked files into.
    QString cacheRoot(const QString &userCode) const;
    // Makes any parent folders first, so names such as "tree/deep/b.TXT" work. The path is
    // returned even if the file could not be opened.
    QString writeFile(const QString &name, const QByteArray &content);

    std::unique_ptr<DbTestFixture> m_database;
    QTemporaryDir m_files;
    // Carries the process id, so runs on one machine don't share a user folder.
    QString m_userCode;
};

void tst_DialogSubmit::initTestCase()
{
    m_database = std::make_unique<DbTestFixture>();
    QVERIFY(m_database->isOpen());
    QVERIFY(m_files.isValid());
    // The cache folders lie in the user folder beside the program folder: a user of this run.
    m_userCode = QStringLiteral("tst-submit-%1").arg(QCoreApplication::applicationPid());
}

void tst_DialogSubmit::init()
{
    // Clears the rows of earlier tests, because queuedRows reads every row for this module, client
    // and user.
    QVERIFY(SqlTest::exec("delete from user.FILE_UPLOAD"));
    QDir(cacheRoot(m_userCode)).removeRecursively();
}

void tst_DialogSubmit::cleanupTestCase()
{
    // Removes the whole user folder, not only the cache, because one test lists every file under
    // it.
    QDir(QCoreApplication::applicationDirPath() + "/../Data/" + m_userCode).removeRecursively();
}

QString tst_DialogSubmit::cacheRoot(const QString &userCode) const
{
    return QCoreApplication::applicationDirPath() + "/../Data/" + userCode + "/cache/bzjc/upload";
}

QString tst_DialogSubmit::writeFile(const QString &name, const QByteArray &content)
{
    const QString path = m_files.filePath(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(content);
    return path;
}

std::unique_ptr<DialogSubmit> tst_DialogSubmit::openDialog(const QString &file, const QString &userCode)
{
    auto dialog = std::make_unique<DialogSubmit>();
    dialog->setUserCode(userCode);
    dialog->setClientID(ClientId);
    // Shown without modality, so that only the dialogs it opens are modal.
    dialog->show();
    // Queued before the click, because the file dialog is modal and is answered while the click is
    // still running.
    DialogAnswerer chooser;
    chooser.chooseFile(file);
    QTest::mouseClick(dialog->findChild<QPushButton *>("pushButtonOpen"), Qt::LeftButton);
    return dialog;
}

void tst_DialogSubmit::submit(DialogSubmit &dialog, bool segments, bool multiTask, const QString &memo)
{
    // The segment radio button marks the file as segments, and the other marks it as numbers.
    QTest::mouseClick(dialog.findChild<QRadioButton *>(segments ? "radioButtonSeg" : "radioButtonNum"),
                      Qt::LeftButton);
    dialog.findChild<QCheckBox *>("checkBoxMultiTask")->setChecked(multiTask);
    // Typed as an input method would: key events carry no Chinese text.
    dialog.findChild<QLineEdit *>("lineEditMemo")->insert(memo);
    QTest::mouseClick(dialog.findChild<QPushButton *>("pushButtonSubmit"), Qt::LeftButton);
}

void tst_DialogSubmit::multiTaskIsOffAtFirst()
{
    auto dialog = openDialog(writeFile("名单.txt", "13800000000\r\n"), m_userCode);
    QVERIFY(!dialog->findChild<QCheckBox *>("checkBoxMultiTask")->isChecked());
}

void tst_DialogSubmit::segmentFileIsSplitIntoOneFilePerLine()
{
    // " 1380000 \r\n\r\n1390001" yields two files. Spaces are trimmed, the blank line is skipped
    // and the last line counts without a line break.
    const QString file = writeFile("segments.txt", " 1380000 \r\n\r\n1390001");
    auto dialog = openDialog(file, m_userCode);
    QSignalSpy updated(dialog.get(), &DialogSubmit::dataUpdated);
    DialogAnswerer answerer;
    submit(*dialog, true, true, "m");

    QCOMPARE(answerer.answered(), 0);
    QCOMPARE(updated.size(), 1);
    const QList<Row> rows = queuedRows(m_userCode);
    QCOMPARE(rows.size(), 2);
    const QStringList folders = QDir(cacheRoot(m_userCode)).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QCOMPARE(folders.size(), 1);
    // The folder is named with a yyyyMMddHHmmss timestamp, which is 14 characters long.
    QVERIFY(QDateTime::fromString(folders.first(), "yyyyMMddHHmmss").isValid());
    const QString folder = QDir(cacheRoot(m_userCode)).filePath(folders.first()) + "/";
    QCOMPARE(rows.at(0).value("filename"), QString("1380000.txt"));
    QCOMPARE(rows.at(1).value("filename"), QString("1390001.txt"));
    for (const Row &row : rows) {
        QCOMPARE(QFileInfo(row.value("filepath")).canonicalFilePath(),
                 QFileInfo(folder + row.value("filename")).canonicalFilePath());
        // filetype is "2" for segment files and "1" for number files.
        QCOMPARE(row.value("filetype"), QString("2"));
        QCOMPARE(row.value("memo"), QString("m"));
        // Each cached file holds only its segment: "1380000.txt" has the first seven characters
        // "1380000".
        QCOMPARE(FileTest::content(row.value("filepath")), row.value("filename").left(7).toLatin1());
    }
}

void tst_DialogSubmit::segmentFileSizeLimit_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("queued");
    // The limit lies at 2,097,152 bytes (2 MiB), and one byte less is still queued.
    QTest::newRow("2,097,151 bytes") << "big.txt" << qint64(2097151) << true;
    QTest::newRow("2,097,152 bytes") << "big.txt" << qint64(2097152) << false;
    // The .txt suffix is matched regardless of case, and other suffixes are refused.
    QTest::newRow("capital suffix") << "small.TXT" << qint64(100) << true;
    QTest::newRow("not text") << "small.csv" << qint64(100) << false;
}

void tst_DialogSubmit::segmentFileSizeLimit()
{
    QFETCH(QString, name);
    QFETCH(qint64, size);
    QFETCH(bool, queued);
    // One segment, then blank lines up to the size.
    QByteArray content = "1380000\r\n";
    // Pads with '\n' up to the wanted size: 100 bytes means 9 bytes of segment plus 91 line
    // breaks.
    content += QByteArray(int(size) - content.size(), '\n');
    auto dialog = openDialog(writeFile(name, content), m_userCode);
    DialogAnswerer answerer;
    submit(*dialog, true, true);
    QCOMPARE(queuedRows(m_userCode).size(), queued ? 1 : 0);
    QCOMPARE(answerer.seenTexts(), queued ? QStringList() : QStringList{"号段文件必须文本格式，且文件大小不能大于1M"});
    // The dialog closes only when the file was queued.
    QCOMPARE(dialog->isVisible(), !queued);
}

void tst_DialogSubmit::segmentLineNamingAnotherFolderEndsTheSplit()
{
    // The "../x" line stops the split. 1380000.txt is already written, and 1390001 is never
    // reached.
    auto dialog = openDialog(writeFile("evil.txt", "1380000\r\n../x\r\n1390001\r\n"), m_userCode);
    DialogAnswerer answerer;
    answerer.setScreenshotLibrary(Library);
    // Two boxes follow in turn, the cache-file error and then the multi-task refusal, and each is
    // answered with Ok.
    answerer.pressButton(QDialogButtonBox::Ok);
    answerer.pressButton(QDialogButtonBox::Ok, "multitask-refused");
    QSignalSpy updated(dialog.get(), &DialogSubmit::dataUpdated);
    submit(*dialog, true, true);

    QCOMPARE(answerer.seenTexts(), (QStringList{"创建缓存文件失败", MultiTaskRefused}));
    QCOMPARE(answerer.seenTitles(), (QStringList{"提示", "提示"}));
    // On this failure nothing is queued, dataUpdated is not emitted and the dialog stays open.
    QVERIFY(queuedRows(m_userCode).isEmpty());
    QCOMPARE(updated.size(), 0);
    QVERIFY(dialog->isVisible());
    // Nothing beside the cache folders, nor anywhere else under the user's folder, names x.
    QDirIterator all(QCoreApplication::applicationDirPath() + "/../Data/" + m_userCode,
                     QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    QStringList files;
    while (all.hasNext())
        files << QFileInfo(all.next()).fileName();
    // The file written before the failing line stays in the cache, and it is the only file
    // anywhere under the user folder.
    QCOMPARE(files, QStringList{"1380000.txt"});
    QVERIFY(!QFileInfo::exists(cacheRoot(m_userCode) + "/x.txt"));
}

void tst_DialogSubmit::numberTextFileInMultiTaskModeIsQueuedWhole()
{
    const QString file = writeFile("NUMBERS.TXT", "13800000000\r\n13800000001\r\n");
    auto dialog = openDialog(file, m_userCode);
    submit(*dialog, false, true);
    const QList<Row> rows = queuedRows(m_userCode);
    QCOMPARE(rows.size(), 1);
    // In number mode the file is queued by its own path, and no cache folder is made.
    QCOMPARE(rows.first().value("filepath"), file);
    QCOMPARE(rows.first().value("filetype"), QString("1"));
    QVERIFY(!QFileInfo::exists(cacheRoot(m_userCode)));
}

void tst_DialogSubmit::archiveIsUnpackedFlat()
{
    writeFile("tree/a.txt", "13800000000\r\n");
    writeFile("tree/deep/b.TXT", "13800000001\r\n");
    writeFile("tree/deeper/er/c.txt", "13800000002\r\n");
    writeFile("tree/notes.doc", "x");
    const QString archive = m_files.filePath("tree.zip");
    QProcess zip;
    zip.setWorkingDirectory(m_files.filePath("tree"));
    // Run from inside the tree with "." as input, so the entries in the archive keep their
    // relative subfolders.
    zip.start("7z", {"a", "-tzip", "-bd", archive, "."});
    QVERIFY(TestBound::waitForProcess(zip, QStringLiteral("7z")));
    QCOMPARE(zip.exitCode(), 0);

    auto dialog = openDialog(archive, m_userCode);
    DialogAnswerer answerer;
    submit(*dialog, false, true, "包");
    QCOMPARE(answerer.answered(), 0);
    const QList<Row> rows = queuedRows(m_userCode);
    QStringList names;
    for (const Row &row : rows) {
        names << row.value("filename");
        // Every file sits directly in a 14-character timestamp folder, so the archive's subfolders
        // are dropped.
        QCOMPARE(QFileInfo(row.value("filepath")).dir().dirName().size(), 14);
        QCOMPARE(row.value("filetype"), QString("1"));
    }
    // notes.doc is skipped, and the capital suffix of b.TXT is kept.
    QCOMPARE(names, (QStringList{"a.txt", "b.TXT", "c.txt"}));
}

void tst_DialogSubmit::archiveWithoutTextFilesIsRefused()
{
    writeFile("docs/notes.doc", "x");
    const QString archive = m_files.filePath("docs.zip");
    QProcess zip;
    zip.setWorkingDirectory(m_files.filePath("docs"));
    zip.start("7z", {"a", "-tzip", "-bd", archive, "notes.doc"});
    QVERIFY(TestBound::waitForProcess(zip, QStringLiteral("7z")));

    auto dialog = openDialog(archive, m_userCode);
    DialogAnswerer answerer;
    submit(*dialog, false, true);
    QCOMPARE(answerer.seenTexts(), (QStringList{"压缩包无法解压或者没有包含有效的TXT文件", MultiTaskRefused}));
    QVERIFY(queuedRows(m_userCode).isEmpty());
}

void tst_DialogSubmit::userCodeNamingAnotherFolderIsRefused()
{
    // "../escape" would lead the cache path out of the Data folder. The dialog refuses to make the
    // cache folder, and nothing appears at the place that path points to.
    auto dialog = openDialog(writeFile("segs.txt", "1380000\r\n"), "../escape");
    DialogAnswerer answerer;
    submit(*dialog, true, true);
    QCOMPARE(answerer.seenTexts(), (QStringList{"创建缓存目录失败", MultiTaskRefused}));
    QVERIFY(!QFileInfo::exists(QCoreApplication::applicationDirPath() + "/../escape"));
    QVERIFY(queuedRows("../escape").isEmpty());
}

KOV_WIDGET_TEST_MAIN(tst_DialogSubmit)
#include "tst_DialogSubmit.moc"
