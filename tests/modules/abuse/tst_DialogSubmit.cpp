/*
 * Tests the file upload dialog against a test database. Each test starts from an empty FILE_UPLOAD
 * queue, writes a small file into a temporary folder and shows the dialog. It drives the dialog's
 * buttons with mouse clicks while a DialogAnswerer answers the file chooser or message boxes the
 * dialog opens. Results are checked on the queue rows that queuedRows reads back, on the
 * dataUpdated signal and on whether the dialog is still visible. One test points HOME at a
 * temporary folder to check where the file chooser starts and that a chosen file's folder is
 * stored as the import folder.
 */
#include <abuse/DialogSubmit.h>

#include <DbTestFixture.h>
#include <DebugCapture.h>
#include <DialogAnswerer.h>
#include <Screenshot.h>
#include <SqlTestHelpers.h>
#include <WidgetTest.h>

#include <database/KOVDataBase.h>

#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

using Row = QMap<QString, QString>;

namespace {

// Library name under which screenshots of the dialog and of its message boxes are saved.
const QString Library = QStringLiteral("KOVWool");
// Default user code handed to the dialog; chosenFileIsQueued expects it back in the USER_CODE
// column.
const QString UserCode = QStringLiteral("u1");

// Every queue row of the anti-abuse module, oldest first.
QList<Row> queuedRows()
{
    // Each row maps the short keys below to the column text, so a test can compare whole rows with
    // QCOMPARE.
    QList<Row> rows;
    QSqlQuery query(QSqlDatabase::database());
    // Ordering by FILE_ID keeps insertion order, so comparing against a one-element list fails on
    // any extra row as well as on a wrong one.
    query.exec("select MODULE_ID, CLIENT_ID, USER_CODE, FILE_NAME, FILE_PATH, FILE_TYPE, TASK_TYPE, "
               "FILE_MEMO, UPLOAD_STATE from user.FILE_UPLOAD order by FILE_ID");
    // The keys match the select list position by position, so a new column needs a key at the same
    // index.
    const QStringList keys{"module", "client", "user", "name", "path", "type", "task", "memo", "state"};
    while (query.next()) {
        Row row;
        for (int i = 0; i < keys.size(); ++i)
            row.insert(keys.at(i), query.value(i).isNull() ? "<null>" : query.value(i).toString());
        rows << row;
    }
    return rows;
}

} // namespace

class tst_DialogSubmit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void dialogIsTheFixedUploadDialog();
    void chosenFileIsQueued_data();
    void chosenFileIsQueued();
    void missingFileIsRefused();
    void openRemembersTheFolderAndCancelChangesNothing();
    void closingQueuesNothing_data();
    void closingQueuesNothing();

private:
    // A shown dialog, with the file chosen through its open button.
    std::unique_ptr<DialogSubmit> openDialog(const QString &file, const QString &userCode = UserCode);
    QString writeFile(const QString &name);

    // Created once for the whole run in initTestCase, which then checks that the database opened
    // before any test uses it.
    std::unique_ptr<DbTestFixture> m_database;
    // Holds every file writeFile creates; it lives for the whole run, so files from earlier tests
    // stay in it.
    QTemporaryDir m_files;
};

void tst_DialogSubmit::initTestCase()
{
    m_database = std::make_unique<DbTestFixture>();
    QVERIFY(m_database->isOpen());
    QVERIFY(m_files.isValid());
}

void tst_DialogSubmit::init()
{
    // An empty queue before each test means queuedRows sees only the rows that this test caused.
    QVERIFY(SqlTest::exec("delete from user.FILE_UPLOAD"));
}

QString tst_DialogSubmit::writeFile(const QString &name)
{
    const QString path = m_files.filePath(name);
    // Parent folders are created so that nested names such as "sub/list.7z" can be written.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write("13800000000\r\n");
    return path;
}

std::unique_ptr<DialogSubmit> tst_DialogSubmit::openDialog(const QString &file, const QString &userCode)
{
    auto dialog = std::make_unique<DialogSubmit>();
    dialog->setUserCode(userCode);
    // Shown without modality, so that only the dialogs it opens are modal.
    dialog->show();
    // The answerer is armed before the click because the open button runs a modal file chooser
    // inside the click, and the chooser needs an answer to return.
    DialogAnswerer chooser;
    chooser.chooseFile(file);
    QTest::mouseClick(dialog->findChild<QPushButton *>("pushButtonOpen"), Qt::LeftButton);
    return dialog;
}

void tst_DialogSubmit::dialogIsTheFixedUploadDialog()
{
    auto dialog = openDialog(writeFile("名单.txt"));
    // A filled memo makes the screenshot show a completed form.
    dialog->findChild<QLineEdit *>("lineEditMemo")->setText("双十一名单");
    QCOMPARE(dialog->windowTitle(), QString("上传数据"));
    // Equal size, minimum size and maximum size together mean the dialog cannot be resized.
    QCOMPARE(dialog->size(), QSize(400, 180));
    QCOMPARE(dialog->minimumSize(), QSize(400, 180));
    QCOMPARE(dialog->maximumSize(), QSize(400, 180));
    QVERIFY(!(dialog->windowFlags() & Qt::WindowContextHelpButtonHint));
    // The number type is the default choice before the user picks anything.
    QVERIFY(dialog->findChild<QRadioButton *>("radioButtonNum")->isChecked());
    QVERIFY(dialog->findChild<QLineEdit *>("lineEditFilePath")->isReadOnly());
    QCOMPARE(dialog->findChild<QPushButton *>("pushButtonSubmit")->text(), QString("确定"));
    QCOMPARE(dialog->findChild<QPushButton *>("pushButtonClose")->text(), QString("取消"));
    QVERIFY(Screenshot::save(dialog.get(), Library));
}

void tst_DialogSubmit::chosenFileIsQueued_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("segments");
    QTest::addColumn<QString>("userCode");
    QTest::addColumn<QString>("storedUser");
    QTest::newRow("segment file") << "号段.txt" << true << UserCode << UserCode;
    QTest::newRow("number archive, any content") << "任意.7z" << false << UserCode << UserCode;
    // With no user code the stored USER_CODE is an empty string, not null, because queuedRows
    // would report a null as "<null>".
    QTest::newRow("no user code") << "n.txt" << false << QString() << QString();
}

void tst_DialogSubmit::chosenFileIsQueued()
{
    QFETCH(QString, name);
    QFETCH(bool, segments);
    QFETCH(QString, userCode);
    QFETCH(QString, storedUser);
    const QString file = writeFile(name);
    auto dialog = openDialog(file, userCode);
    QCOMPARE(dialog->findChild<QLineEdit *>("lineEditFilePath")->text(), file);
    QStringList order;
    // The lambda records whether the dialog was still visible when dataUpdated fired. The check
    // below expects exactly one emission, made before the dialog hides.
    connect(dialog.get(), &DialogSubmit::dataUpdated, this, [&order, &dialog] {
        order << (dialog->isVisible() ? "updated while open" : "updated after closing");
    });
    QTest::mouseClick(dialog->findChild<QRadioButton *>(segments ? "radioButtonSeg" : "radioButtonNum"),
                      Qt::LeftButton);
    // Typed as an input method would: key events carry no Chinese text.
    dialog->findChild<QLineEdit *>("lineEditMemo")->insert("双十一 名单");
    // No answers are set, so answered() staying 0 shows that a successful submit opens no message
    // box.
    DialogAnswerer answerer;
    // Capturing starts before the submit so the destruction lines written by dialog.reset() below
    // are included.
    DebugCapture capture;
    QTest::mouseClick(dialog->findChild<QPushButton *>("pushButtonSubmit"), Qt::LeftButton);

    QCOMPARE(order, QStringList{"updated while open"});
    QVERIFY(!dialog->isVisible());
    QCOMPARE(answerer.answered(), 0);
    // The radio choice picks the file type, "2" for segments and "1" for numbers. Module "wool",
    // task "1" and state "0" are the same for every submit.
    const Row expected{{"module", "wool"}, {"client", ""}, {"user", storedUser}, {"name", name}, {"path", file},
                       {"type", segments ? "2" : "1"}, {"task", "1"}, {"memo", "双十一 名单"}, {"state", "0"}};
    QCOMPARE(queuedRows(), QList<Row>{expected});
    // Destroying the dialog writes the destruction lines that are counted below.
    dialog.reset();
    // The form's line comes first.
    QCOMPARE(DebugCapture::countSystemLines(capture.lines(), "FormWool.FormUpload Destroyed."), 1);
    QCOMPARE(DebugCapture::countSystemLines(capture.lines(), "FormWool.DialogSubmit Destroyed."), 1);
    QVERIFY(capture.text().indexOf("FormWool.FormUpload") < capture.text().indexOf("FormWool.DialogSubmit"));
}

void tst_DialogSubmit::missingFileIsRefused()
{
    // One pass never chooses a file, so the path stays empty; the other chooses a file and deletes
    // it before submitting. Both must get the same message.
    for (const bool chosen : {false, true}) {
        const QString file = writeFile("gone.txt");
        auto dialog = chosen ? openDialog(file) : std::make_unique<DialogSubmit>();
        dialog->show();
        QFile::remove(file);
        QSignalSpy updated(dialog.get(), &DialogSubmit::dataUpdated);
        DialogAnswerer answerer;
        answerer.setScreenshotLibrary(Library);
        // OK dismisses the message box, and the box's screenshot is saved under the name
        // "refused".
        answerer.pressButton(QDialogButtonBox::Ok, "refused");
        QTest::mouseClick(dialog->findChild<QPushButton *>("pushButtonSubmit"), Qt::LeftButton);
        QCOMPARE(answerer.seenTitles(), QStringList{"提示"});
        QCOMPARE(answerer.seenTexts(), QStringList{"文件不存在！"});
        // A refused submit leaves the dialog open, emits no signal and queues nothing.
        QVERIFY(dialog->isVisible());
        QCOMPARE(updated.size(), 0);
        QVERIFY(queuedRows().isEmpty());
    }
}

void tst_DialogSubmit::openRemembersTheFolderAndCancelChangesNothing()
{
    // An empty import folder forces the chooser to fall back to the desktop under HOME.
    KOVDataBase::updateImportDir(QString(""));
    // A home folder of this test, with a desktop.
    const QByteArray home = qgetenv("HOME");
    const QString desktop = m_files.filePath("home/Desktop");
    QVERIFY(QDir().mkpath(desktop));
    qputenv("HOME", QFile::encodeName(m_files.filePath("home")));
    // The guard puts the real HOME back on every exit, including a failing QCOMPARE that returns
    // early.
    const auto restoreHome = qScopeGuard([home] { qputenv("HOME", home); });
    // Without an import folder the dialog starts on the desktop.
    auto dialog = std::make_unique<DialogSubmit>();
    dialog->show();
    QString folder;
    QString caption;
    QStringList filters;
    // A zero-delay timer fires once the modal chooser's event loop runs, and records that
    // chooser's caption, folder and filters. A later call overwrites the earlier values.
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
        QTest::mouseClick(dialog->findChild<QPushButton *>("pushButtonOpen"), Qt::LeftButton);
    }
    QCOMPARE(caption, QString("打开文件"));
    // All the patterns sit in one filter string, so the chooser offers a single entry.
    QCOMPARE(filters, QStringList{"Text Files;Zip File (*.txt *.zip *.7z *.rar)"});
    QCOMPARE(folder, desktop);

    // A choice stores its folder and clears an earlier memo.
    dialog->findChild<QLineEdit *>("lineEditMemo")->setText("before");
    const QString file = writeFile("sub/list.7z");
    {
        DialogAnswerer chooser;
        chooser.chooseFile(file);
        QTest::mouseClick(dialog->findChild<QPushButton *>("pushButtonOpen"), Qt::LeftButton);
    }
    // The stored folder is the chosen file's own folder, which is m_files/sub here.
    QCOMPARE(KOVDataBase::getImportDir(), QFileInfo(file).absolutePath());
    QCOMPARE(dialog->findChild<QLineEdit *>("lineEditFilePath")->text(), file);
    QCOMPARE(dialog->findChild<QLineEdit *>("lineEditMemo")->text(), QString());

    // A cancel keeps path, memo and folder; the next dialog starts in the stored folder.
    dialog->findChild<QLineEdit *>("lineEditMemo")->setText("memo");
    {
        DialogAnswerer answerer;
        answerer.reject();
        look();
        QTest::mouseClick(dialog->findChild<QPushButton *>("pushButtonOpen"), Qt::LeftButton);
    }
    QCOMPARE(folder, QFileInfo(file).absolutePath());
    QCOMPARE(KOVDataBase::getImportDir(), QFileInfo(file).absolutePath());
    QCOMPARE(dialog->findChild<QLineEdit *>("lineEditFilePath")->text(), file);
    QCOMPARE(dialog->findChild<QLineEdit *>("lineEditMemo")->text(), QString("memo"));
}

void tst_DialogSubmit::closingQueuesNothing_data()
{
    QTest::addColumn<bool>("titleBar");
    QTest::newRow("取消") << false;
    // "Close button" calls close(), which takes the same path as the title bar's close button.
    QTest::newRow("close button") << true;
}

void tst_DialogSubmit::closingQueuesNothing()
{
    QFETCH(bool, titleBar);
    auto dialog = openDialog(writeFile("list.txt"));
    QSignalSpy updated(dialog.get(), &DialogSubmit::dataUpdated);
    if (titleBar)
        dialog->close();
    else
        QTest::mouseClick(dialog->findChild<QPushButton *>("pushButtonClose"), Qt::LeftButton);
    QVERIFY(!dialog->isVisible());
    QCOMPARE(updated.size(), 0);
    QVERIFY(queuedRows().isEmpty());
}

KOV_WIDGET_TEST_MAIN(tst_DialogSubmit)
#include "tst_DialogSubmit.moc"
