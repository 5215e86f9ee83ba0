/*
 * Drives a check module's upload dialog through its buttons and checks what reaches the
 * user.FILE_UPLOAD queue table. SubmitRow supplies everything that differs between modules: the
 * dialog factory, ids, sizes, filters, expected log lines and whether an upload accepts the
 * dialog. One body therefore serves each module. init empties the queue and calls
 * SubmitRow::prepare before every test, and cleanup calls SubmitRow::finish after it.
 * DialogAnswerer answers the file and message dialogs the buttons open, and counts or records
 * them, so a run needs no person at the screen.
 */
#include <shared/checktabs/SubmitDialog.h>

#include "SubmitRow.h"

#include <DbTestFixture.h>
#include <DebugCapture.h>
#include <DialogAnswerer.h>
#include <ScopedEnvironment.h>
#include <Screenshot.h>
#include <SqlTestHelpers.h>
#include <StorageFault.h>
#include <WidgetTest.h>

#include <database/KOVDataBase.h>

#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

using Row = QMap<QString, QString>;

namespace {

// Every queue row, oldest first.
QList<Row> queuedRows()
{
    // Each row maps short keys to the columns, so a failing compare shows which field differs.
    QList<Row> rows;
    QSqlQuery query(QSqlDatabase::database());
    query.exec("select MODULE_ID, CLIENT_ID, USER_CODE, FILE_NAME, FILE_PATH, FILE_TYPE, TASK_TYPE, "
               "FILE_MEMO, UPLOAD_STATE from user.FILE_UPLOAD order by FILE_ID");
    // The keys follow the column order of the select, because value(i) is read by position.
    const QStringList keys{"module", "client", "user", "name", "path", "type", "task", "memo", "state"};
    while (query.next()) {
        Row row;
        for (int i = 0; i < keys.size(); ++i)
            row.insert(keys.at(i), query.value(i).isNull() ? "<null>" : query.value(i).toString());
        rows << row;
    }
    return rows;
}

// Finds a widget by object name anywhere under parent. A missing name ends the whole run through
// qFatal, since every later step would use the pointer.
template<typename T>
T *child(const QWidget &parent, const char *name)
{
    auto *found = parent.findChild<T *>(QString::fromLatin1(name));
    if (!found)
        qFatal("no child %s", name);
    return found;
}

} // namespace

// The "上传数据" dialog of a check module (SubmitDialog, its UploadForm and the module's
// DialogSubmit): one body, the module's row in SubmitRow.
class tst_SubmitDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void dialogIsTheDesignedUploadDialog();
    void chosenFileIsQueued_data();
    void chosenFileIsQueued();
    void missingFileIsRefused_data();
    void missingFileIsRefused();
    void aFileTheQueueCannotTakeIsToldAndTheDialogStays();
    void openRemembersTheFolderAndCancelChangesNothing();
    void closingQueuesNothing_data();
    void closingQueuesNothing();

private:
    // A shown dialog, with the file chosen through its open button.
    std::unique_ptr<checktabs::SubmitDialog> openDialog(const QString &file,
                                                        const QString &userCode = SubmitRow::UserCode);
    // Writes a small text file under m_files and gives its path.
    QString writeFile(const QString &name);

    std::unique_ptr<DbTestFixture> m_database;
    QTemporaryDir m_files;
};

void tst_SubmitDialog::initTestCase()
{
    m_database = std::make_unique<DbTestFixture>();
    QVERIFY(m_database->isOpen());
    QVERIFY(m_files.isValid());
}

void tst_SubmitDialog::init()
{
    QVERIFY(SqlTest::exec("delete from user.FILE_UPLOAD"));
    QVERIFY(SubmitRow::prepare());
}

void tst_SubmitDialog::cleanup()
{
    SubmitRow::finish();
}

// Creates missing parent folders, so names like "sub/list.txt" work. Every file gets the same one
// line of digits ending in CRLF; only the name and extension differ between tests. The path is
// returned even if the open fails.
QString tst_SubmitDialog::writeFile(const QString &name)
{
    const QString path = m_files.filePath(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write("13800000000\r\n");
    return path;
}

// The chooser is set up before the click, so that it can answer the file dialog the open button
// shows. When the call returns, the chosen path is already in the dialog.
std::unique_ptr<checktabs::SubmitDialog> tst_SubmitDialog::openDialog(const QString &file, const QString &userCode)
{
    // The unique_ptr owns the dialog; callers reset it to check what destruction logs.
    std::unique_ptr<checktabs::SubmitDialog> dialog(SubmitRow::makeDialog(userCode));
    DialogAnswerer chooser;
    chooser.chooseFile(file);
    QTest::mouseClick(child<QPushButton>(*dialog, "pushButtonOpen"), Qt::LeftButton);
    return dialog;
}

void tst_SubmitDialog::dialogIsTheDesignedUploadDialog()
{
    // A file is chosen and a memo typed first, so the screenshot shows a filled dialog.
    auto dialog = openDialog(writeFile("名单.txt"));
    child<QLineEdit>(*dialog, "lineEditMemo")->setText("三月名单");
    QCOMPARE(dialog->windowTitle(), QString("上传数据"));
    QCOMPARE(dialog->minimumSize(), SubmitRow::MinimumSize);
    QCOMPARE(dialog->maximumSize(), SubmitRow::MaximumSize);
    // The exact size is checked only for a module whose dialog has a fixed size, that is, when
    // minimum and maximum agree.
    if (SubmitRow::MinimumSize == SubmitRow::MaximumSize)
        QCOMPARE(dialog->size(), SubmitRow::MinimumSize);
    // The dialog must have no context-help button in its title bar.
    QVERIFY(!(dialog->windowFlags() & Qt::WindowContextHelpButtonHint));
    // The number file type is checked by default.
    QVERIFY(child<QRadioButton>(*dialog, "radioButtonNum")->isChecked());
    QVERIFY(child<QLineEdit>(*dialog, "lineEditFilePath")->isReadOnly());
    QCOMPARE(child<QPushButton>(*dialog, "pushButtonSubmit")->text(), QString("确定"));
    QCOMPARE(child<QPushButton>(*dialog, "pushButtonClose")->text(), QString("取消"));
    // The screenshot is stored under the module's library name.
    QVERIFY(Screenshot::save(dialog.get(), SubmitRow::Library));
}

void tst_SubmitDialog::chosenFileIsQueued_data()
{
    // segments picks the radio button. The stored FILE_TYPE is "2" for segments and "1" for
    // numbers.
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("segments");
    QTest::addColumn<QString>("userCode");
    QTest::newRow("segment file") << "号段.txt" << true << SubmitRow::UserCode;
    QTest::newRow("number file") << "list.txt" << false << SubmitRow::UserCode;
    // Any file, checked only when it is uploaded.
    QTest::newRow("number archive, any content") << "任意.7z" << false << SubmitRow::UserCode;
    // An empty user code is stored as the module's SubmitRow::UserWithoutUserCode instead.
    QTest::newRow("no user code") << "n.txt" << false << QString();
}

void tst_SubmitDialog::chosenFileIsQueued()
{
    QFETCH(QString, name);
    QFETCH(bool, segments);
    QFETCH(QString, userCode);
    const QString file = writeFile(name);
    auto dialog = openDialog(file, userCode);
    QCOMPARE(child<QLineEdit>(*dialog, "lineEditFilePath")->text(), file);
    // Choosing the file stores its folder as the import folder, here m_files itself.
    QCOMPARE(KOVDataBase::getImportDir(), m_files.path());
    QStringList order;
    // Records whether dataUpdated came while the dialog was still shown. The test expects exactly
    // one emission, before the dialog hides.
    connect(dialog.get(), &checktabs::SubmitDialog::dataUpdated, this, [&order, &dialog] {
        order << (dialog->isVisible() ? "updated while open" : "updated after closing");
    });
    QSignalSpy finished(dialog.get(), &QDialog::finished);
    QTest::mouseClick(child<QRadioButton>(*dialog, segments ? "radioButtonSeg" : "radioButtonNum"), Qt::LeftButton);
    // Typed as an input method would: key events carry no Chinese text.
    child<QLineEdit>(*dialog, "lineEditMemo")->insert("双十一 名单");
    // Set up with no answer, to count message boxes; a good file must raise none.
    DialogAnswerer answerer;
    // Started before the submit, so it also catches the lines logged when the dialog is destroyed.
    DebugCapture capture;
    QTest::mouseClick(child<QPushButton>(*dialog, "pushButtonSubmit"), Qt::LeftButton);

    QCOMPARE(order, QStringList{"updated while open"});
    QVERIFY(!dialog->isVisible());
    // Where the module's dialog accepts on upload, finished must come once, with Accepted.
    // Otherwise only the hiding is checked.
    if (SubmitRow::AcceptsOnUpdate) {
        QCOMPARE(finished.size(), 1);
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
    }
    QCOMPARE(answerer.answered(), 0);
    const QString storedUser = userCode.isEmpty() ? SubmitRow::UserWithoutUserCode : userCode;
    // One row is expected, with task type "1" and upload state "0", holding the memo exactly as
    // inserted.
    const Row expected{{"module", SubmitRow::ModuleId}, {"client", SubmitRow::ClientId}, {"user", storedUser},
                       {"name", name}, {"path", file}, {"type", segments ? "2" : "1"}, {"task", "1"},
                       {"memo", "双十一 名单"}, {"state", "0"}};
    QCOMPARE(queuedRows(), QList<Row>{expected});
    // Destroying the dialog must log the form's line and the dialog's line once each.
    dialog.reset();
    // The form's line comes first.
    QCOMPARE(DebugCapture::countSystemLines(capture.lines(), SubmitRow::FormDestroyedLine), 1);
    QCOMPARE(DebugCapture::countSystemLines(capture.lines(), SubmitRow::DialogDestroyedLine), 1);
    QVERIFY(capture.text().indexOf(SubmitRow::FormDestroyedLine)
            < capture.text().indexOf(SubmitRow::DialogDestroyedLine));
}

void tst_SubmitDialog::missingFileIsRefused_data()
{
    QTest::addColumn<bool>("chosen");
    QTest::newRow("chosen, then removed") << true;
    QTest::newRow("none chosen") << false;
}

void tst_SubmitDialog::missingFileIsRefused()
{
    QFETCH(bool, chosen);
    const QString file = writeFile("gone.txt");
    // Without a chosen file the dialog is made with SubmitRow's default user code, and the submit
    // meets an empty path.
    auto dialog = chosen ? openDialog(file) : std::unique_ptr<checktabs::SubmitDialog>(SubmitRow::makeDialog());
    QFile::remove(file);
    QSignalSpy updated(dialog.get(), &checktabs::SubmitDialog::dataUpdated);
    QSignalSpy finished(dialog.get(), &QDialog::finished);
    DialogAnswerer answerer;
    answerer.setScreenshotLibrary(SubmitRow::Library);
    // The Ok button of the message box the refusal raises is pressed.
    answerer.pressButton(QDialogButtonBox::Ok, "refused");
    QTest::mouseClick(child<QPushButton>(*dialog, "pushButtonSubmit"), Qt::LeftButton);
    // Exactly one message box is expected, with this title and text. The dialog stays open, emits
    // nothing and queues nothing.
    QCOMPARE(answerer.seenTitles(), QStringList{"提示"});
    QCOMPARE(answerer.seenTexts(), QStringList{"文件不存在！"});
    QVERIFY(dialog->isVisible());
    QCOMPARE(updated.size(), 0);
    QCOMPARE(finished.size(), 0);
    QVERIFY(queuedRows().isEmpty());
}

void tst_SubmitDialog::aFileTheQueueCannotTakeIsToldAndTheDialogStays()
{
    auto dialog = openDialog(writeFile("held.txt"));
    QSignalSpy updated(dialog.get(), &checktabs::SubmitDialog::dataUpdated);
    QSignalSpy finished(dialog.get(), &QDialog::finished);
    DialogAnswerer answerer;
    answerer.pressButton(QDialogButtonBox::Ok, "not queued");
    {
        // The storage fault lasts only for this block, so it covers just the first submit.
        const StorageFault readOnly(StorageFault::ReadOnly);
        QVERIFY(readOnly.isActive());
        QTest::mouseClick(child<QPushButton>(*dialog, "pushButtonSubmit"), Qt::LeftButton);
    }
    QCOMPARE(answerer.seenTitles(), QStringList{"提示"});
    QCOMPARE(answerer.seenTexts(), QStringList{"文件未能加入上传队列，请稍后重试！"});
    // Open for another try, and nothing is reported queued.
    QVERIFY(dialog->isVisible());
    QCOMPARE(updated.size(), 0);
    QCOMPARE(finished.size(), 0);
    QVERIFY(queuedRows().isEmpty());

    // After the fault ends, the same dialog and file queue one row, so the refusal must leave the
    // dialog ready for a retry.
    QTest::mouseClick(child<QPushButton>(*dialog, "pushButtonSubmit"), Qt::LeftButton);
    QCOMPARE(updated.size(), 1);
    QCOMPARE(queuedRows().size(), 1);
}

void tst_SubmitDialog::openRemembersTheFolderAndCancelChangesNothing()
{
    // Clears the stored import folder, so the file dialog has no remembered folder to start in.
    QVERIFY(KOVDataBase::updateImportDir(QString("")));
    // A home folder of this test, with a desktop.
    const QString desktop = m_files.filePath("home/Desktop");
    QVERIFY(QDir().mkpath(desktop));
    // HOME points into m_files for the test's scope, so the desktop the dialog starts on is the
    // folder made just above.
    const ScopedEnvironment home("HOME", QFile::encodeName(m_files.filePath("home")));
    // Without an import folder the dialog starts on the desktop.
    std::unique_ptr<checktabs::SubmitDialog> dialog(SubmitRow::makeDialog());
    QString folder;
    QString caption;
    QStringList filters;
    // A zero-time single shot runs inside the modal file dialog's event loop. It reads the
    // caption, the folder and the name filters of the active QFileDialog while that dialog is
    // still open.
    const auto look = [&] {
        QTimer::singleShot(0, this, [&] {
            if (auto *files = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
                caption = files->windowTitle();
                folder = files->directory().absolutePath();
                filters = files->nameFilters();
            }
        });
    };
    {
        DialogAnswerer answerer;
        answerer.reject();
        look();
        QTest::mouseClick(child<QPushButton>(*dialog, "pushButtonOpen"), Qt::LeftButton);
        // Exactly one dialog was answered, the rejected file dialog.
        QCOMPARE(answerer.answered(), 1);
    }
    QCOMPARE(caption, QString("打开文件"));
    QCOMPARE(filters, QStringList{SubmitRow::FileFilters});
    QCOMPARE(folder, desktop);

    // A choice stores its folder and clears an earlier memo.
    child<QLineEdit>(*dialog, "lineEditMemo")->setText("before");
    // A subfolder makes the folder stored by the choice differ from m_files, so the check below
    // can tell them apart.
    const QString file = writeFile("sub/list.txt");
    {
        DialogAnswerer chooser;
        chooser.chooseFile(file);
        QTest::mouseClick(child<QPushButton>(*dialog, "pushButtonOpen"), Qt::LeftButton);
    }
    QCOMPARE(KOVDataBase::getImportDir(), QFileInfo(file).absolutePath());
    QCOMPARE(child<QLineEdit>(*dialog, "lineEditFilePath")->text(), file);
    // Choosing a file clears the memo typed before.
    QCOMPARE(child<QLineEdit>(*dialog, "lineEditMemo")->text(), QString());

    // A cancel keeps path, memo and folder; the next dialog starts in the stored folder.
    child<QLineEdit>(*dialog, "lineEditMemo")->setText("memo");
    {
        DialogAnswerer answerer;
        answerer.reject();
        look();
        QTest::mouseClick(child<QPushButton>(*dialog, "pushButtonOpen"), Qt::LeftButton);
    }
    // The second dialog opened in the folder stored by the choice.
    QCOMPARE(folder, QFileInfo(file).absolutePath());
    QCOMPARE(KOVDataBase::getImportDir(), QFileInfo(file).absolutePath());
    QCOMPARE(child<QLineEdit>(*dialog, "lineEditFilePath")->text(), file);
    QCOMPARE(child<QLineEdit>(*dialog, "lineEditMemo")->text(), QString("memo"));

    // A folder stored elsewhere meanwhile stays when the choice is cancelled.
    QVERIFY(KOVDataBase::updateImportDir("/elsewhere"));
    {
        DialogAnswerer answerer;
        answerer.reject();
        // No look here, because only what stays after the cancel is checked.
        QTest::mouseClick(child<QPushButton>(*dialog, "pushButtonOpen"), Qt::LeftButton);
    }
    QCOMPARE(child<QLineEdit>(*dialog, "lineEditFilePath")->text(), file);
    QCOMPARE(KOVDataBase::getImportDir(), QString("/elsewhere"));
}

void tst_SubmitDialog::closingQueuesNothing_data()
{
    // The dialog is closed through its cancel button in one row and through close() in the other.
    QTest::addColumn<bool>("titleBar");
    QTest::newRow("取消") << false;
    QTest::newRow("close button") << true;
}

void tst_SubmitDialog::closingQueuesNothing()
{
    QFETCH(bool, titleBar);
    auto dialog = openDialog(writeFile("list.txt"));
    QSignalSpy updated(dialog.get(), &checktabs::SubmitDialog::dataUpdated);
    if (titleBar)
        dialog->close();
    else
        QTest::mouseClick(child<QPushButton>(*dialog, "pushButtonClose"), Qt::LeftButton);
    QVERIFY(!dialog->isVisible());
    // Both ways must leave the dialog hidden and Rejected, with no dataUpdated and nothing queued.
    QCOMPARE(dialog->result(), int(QDialog::Rejected));
    QCOMPARE(updated.size(), 0);
    QVERIFY(queuedRows().isEmpty());
}

KOV_WIDGET_TEST_MAIN(tst_SubmitDialog)
#include "tst_SubmitDialog.moc"
