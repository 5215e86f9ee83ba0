/*
 * Runs the uninstaller's application object end to end on an InstallFixture and answers each modal
 * window it opens through a DialogAnswerer. Handlers and button presses are registered before
 * InitInstance in the order the windows are expected, which is also the order in which seenTitles
 * and seenTexts report them. Handlers return nothing, so they set local flags that the test checks
 * after InitInstance returns. The fixture's tree, without the lock files, shows whether anything
 * was removed.
 */
#include "InstallFixture.h"

#include <uninstaller/CKOVSetupApp.h>
#include <uninstaller/CKOVSetupDlg.h>
#include <uninstaller/CUninstallConfirmDialog.h>

#include <win/SingleInstanceLock.h>

#include <DialogAnswerer.h>
#include <ForeignRuntimeFolder.h>
#include <Screenshot.h>
#include <TestBound.h>
#include <WidgetTest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLockFile>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

#include <functional>
#include <optional>

namespace {

// The screenshot library under which the pictures of both dialogs are saved.
const QString kLibrary = QStringLiteral("KOVUninstall");
const QString kRunning = QStringLiteral("正在卸载...");
const QString kFinished = QStringLiteral("卸载顺利完成！");
// Compared as exact text, trailing space included.
const QString kStillRunning = QStringLiteral("Halvane安装程序尚未完成。确定要退出吗？ ");
const QString kConfirmTitle = QStringLiteral("卸载Halvane");
const QString kProgressTitle = QStringLiteral("Halvane安装程序");

QString statusOf(QWidget *dialog)
{
    return dialog->findChild<QLabel *>(QStringLiteral("labelStatus"))->text();
}

// Answers the confirmation dialog: optionally unchecks the box, then presses a button.
void confirm(DialogAnswerer &answerer, const QString &buttonName, bool uncheck = false)
{
    // Captures by value because the handler runs later, after confirm has returned. A failing
    // QVERIFY here returns only from the handler, and the failure is still recorded for the test.
    answerer.handle([=](QWidget *modal) {
        auto *dialog = qobject_cast<CUninstallConfirmDialog *>(modal);
        QVERIFY(dialog);
        // The box is clicked before the button, so its state is already set when the button is
        // pressed.
        if (uncheck)
            QTest::mouseClick(dialog->findChild<QCheckBox *>(QStringLiteral("checkBoxDeleteUserData")),
                              Qt::LeftButton);
        QTest::mouseClick(dialog->findChild<QPushButton *>(buttonName), Qt::LeftButton);
    });
}

// Answers the progress dialog: waits until it shows status, then acts on it.
void whenStatus(DialogAnswerer &answerer, const QString &status,
                const std::function<void(CKOVSetupDlg *)> &action)
{
    answerer.handle([=](QWidget *modal) {
        auto *dialog = qobject_cast<CKOVSetupDlg *>(modal);
        QVERIFY(dialog);
        KOV_TRY_COMPARE(statusOf(dialog), status);
        action(dialog);
    });
}

// The entries below the fixture's home but the single-instance lock files, which stay once a
// lock was taken (naming no process after), as the client's do.
QStringList treeButTheLock(const InstallFixture &fixture)
{
    QStringList tree = fixture.tree();
    // removeOne drops a single occurrence, which is enough since tree lists each path once.
    tree.removeOne(QStringLiteral(".config/Halvane/Halvane.lock"));
    tree.removeOne(QStringLiteral(".config/Halvane/Halvane.instance"));
    return tree;
}

} // namespace

class tst_CKOVSetupApp : public QObject
{
    Q_OBJECT

private slots:
    void lockHeldByClientRefuses_data();
    void lockHeldByClientRefuses();
    void cancelShowsNoProgress();
    void finishedUninstallClosesItself_data();
    void finishedUninstallClosesItself();
    void failureShowsCodeAndClosesWithoutAsking();
    void closeWhileRunningAsksAndStopsCleanly();
};

void tst_CKOVSetupApp::lockHeldByClientRefuses_data()
{
    QTest::addColumn<bool>("foreignRuntime");
    // A client of the build before, still running, holds Qt's lock file by the same name.
    QTest::addColumn<bool>("previousBuild");
    QTest::newRow("session of the user") << false << false;
    QTest::newRow("runtime fallback made by another user") << true << false;
    QTest::newRow("a client of the build before") << false << true;
}

void tst_CKOVSetupApp::lockHeldByClientRefuses()
{
    QFETCH(bool, foreignRuntime);
    QFETCH(bool, previousBuild);
    InstallFixture fixture;
    QVERIFY(fixture.build());
    std::optional<ForeignRuntimeFolder> runtime;
    if (foreignRuntime) {
        runtime.emplace();
        QVERIFY(runtime->refusedByQt());
    }
    // Both lock objects live until the test ends, so the lock is held during the whole of
    // InitInstance; previousBuild picks which of them takes it.
    SingleInstanceLock client(QStringLiteral("Halvane"));
    QLockFile previousClient(SingleInstanceLock::lockFilePath(QStringLiteral("Halvane")));
    if (previousBuild)
        QVERIFY(previousClient.tryLock(0));
    else
        QCOMPARE(client.tryLock(), SingleInstanceLock::Acquired);
    const QStringList before = treeButTheLock(fixture);

    DialogAnswerer answerer;
    // The refusal is a message box, and pressing Ok lets InitInstance return. A single seen title
    // shows that the confirmation dialog never opened.
    answerer.pressButton(QDialogButtonBox::Ok);
    CKOVSetupApp(fixture.programPath()).InitInstance();

    QCOMPARE(answerer.seenTitles(), QStringList{"Halvane"});
    QCOMPARE(answerer.seenTexts(), QStringList{"请关闭所有Halvane窗口，然后重试。"});
    QCOMPARE(treeButTheLock(fixture), before);
}

void tst_CKOVSetupApp::cancelShowsNoProgress()
{
    InstallFixture fixture;
    QVERIFY(fixture.build());
    const QStringList before = treeButTheLock(fixture);

    DialogAnswerer answerer;
    confirm(answerer, QStringLiteral("pushButtonCancel"));
    CKOVSetupApp(fixture.programPath()).InitInstance();

    // Only the confirmation opened: cancelling shows no progress dialog, and the tree stays as it
    // was.
    QCOMPARE(answerer.seenTitles(), QStringList{kConfirmTitle});
    QCOMPARE(treeButTheLock(fixture), before);
}

void tst_CKOVSetupApp::finishedUninstallClosesItself_data()
{
    QTest::addColumn<bool>("uncheck");
    QTest::newRow("box unchecked: user data kept") << true;
    QTest::newRow("box left checked: user data deleted") << false;
}

void tst_CKOVSetupApp::finishedUninstallClosesItself()
{
    QFETCH(bool, uncheck);
    InstallFixture fixture;
    QVERIFY(fixture.build());

    // Set inside the progress-dialog handler and checked once InitInstance has returned.
    bool barHidden = false;
    bool stillOpen = false;
    bool closedItself = false;
    DialogAnswerer answerer;
    // Only the unchecked row takes screenshots, so each picture is taken once across the two rows.
    if (uncheck) // one picture of each dialog, the confirmation before its box is unchecked
        answerer.setScreenshotLibrary(kLibrary);
    confirm(answerer, QStringLiteral("pushButtonUninstall"), uncheck);
    whenStatus(answerer, kRunning, [&](CKOVSetupDlg *dialog) {
        // While the running text shows, the bar is visible, the close button is hidden, and the
        // title is the progress title.
        QVERIFY(dialog->isRunning());
        QVERIFY(dialog->findChild<QProgressBar *>()->isVisible());
        QVERIFY(!dialog->findChild<QPushButton *>(QStringLiteral("pushButtonClose"))->isVisible());
        QCOMPARE(dialog->windowTitle(), kProgressTitle);

        KOV_TRY_COMPARE(statusOf(dialog), kFinished);
        barHidden = !dialog->findChild<QProgressBar *>()->isVisible();
        // Read once the finished text shows, before the dialog closes on its own below.
        stillOpen = dialog->isVisible() && !dialog->isRunning();
        if (uncheck)
            QVERIFY(Screenshot::save(dialog, kLibrary, QStringLiteral("finished")));
        KOV_TRY_VERIFY(!dialog->isVisible());
        closedItself = true;
    });
    CKOVSetupApp(fixture.programPath()).InitInstance();

    // Nothing but the two dialogs: no message box.
    QCOMPARE(answerer.seenTitles(), (QStringList{kConfirmTitle, kProgressTitle}));
    QVERIFY(barHidden);
    QVERIFY(stillOpen); // the finished text shows before the dialog closes by itself
    QVERIFY(closedItself);
    QVERIFY(!fixture.exists(InstallFixture::kProgram));
    // The unchecked row keeps user.db and the checked row deletes it, so its presence must equal
    // uncheck.
    QCOMPARE(fixture.exists(QStringLiteral("root/Corp/Halvane/Data/user.db")), uncheck);
}

void tst_CKOVSetupApp::failureShowsCodeAndClosesWithoutAsking()
{
    InstallFixture fixture;
    QVERIFY(fixture.build());
    // The only change from the default build: a file in the program group folder that install.xml
    // does not list. With it the run ends in the error status with code 109 below, and the program
    // file remains.
    QVERIFY(fixture.write(QStringLiteral(".local/share/applications/Halvane/mine.desktop"), "mine"));

    bool shownAsFailure = false;
    DialogAnswerer answerer;
    confirm(answerer, QStringLiteral("pushButtonUninstall"));
    whenStatus(answerer, QStringLiteral("安装程序发生内部错误，错误代码109，请与软件提供商联系。"), [&](CKOVSetupDlg *dialog) {
        shownAsFailure = !dialog->isRunning() && !dialog->findChild<QProgressBar *>()->isVisible()
                && dialog->findChild<QPushButton *>(QStringLiteral("pushButtonClose"))->isVisible();
        QVERIFY(Screenshot::save(dialog, kLibrary, QStringLiteral("error109")));
        // Closed from the event loop after the handler has returned; the dialog is no longer
        // running, so closing asks no question.
        QTimer::singleShot(0, dialog, &QWidget::close);
    });
    CKOVSetupApp(fixture.programPath()).InitInstance();

    QVERIFY(shownAsFailure);
    // Closing asked nothing: no message box.
    QCOMPARE(answerer.seenTitles(), (QStringList{kConfirmTitle, kProgressTitle}));
    QVERIFY(fixture.exists(InstallFixture::kProgram));
}

void tst_CKOVSetupApp::closeWhileRunningAsksAndStopsCleanly()
{
    InstallFixture fixture;
    QVERIFY(fixture.build());
    const QStringList before = treeButTheLock(fixture);

    QString statusAtEnd;
    bool workerEnded = false;
    bool keptRunning = false;
    DialogAnswerer answerer;
    confirm(answerer, QStringLiteral("pushButtonUninstall"));
    whenStatus(answerer, kRunning, [&](CKOVSetupDlg *dialog) {
        // The locals are captured by reference and stay valid because InitInstance returns before
        // this test does. The dialog is the connection's context. On finished the slot records the
        // last status and whether the UninstallThread child had already stopped.
        connect(dialog, &QDialog::finished, dialog, [&, dialog] {
            statusAtEnd = statusOf(dialog);
            auto *worker = dialog->findChild<UninstallThread *>();
            workerEnded = worker && worker->isFinished();
        });
        // Escape closes as the close button does.
        QTimer::singleShot(0, dialog, [dialog] { QTest::keyClick(dialog, Qt::Key_Escape); });
    });
    // The first question is answered No, so the run goes on and the progress dialog comes round
    // again to the next handler.
    answerer.pressButton(QDialogButtonBox::No);
    whenStatus(answerer, kRunning, [&](CKOVSetupDlg *dialog) {
        keptRunning = dialog->isRunning() && dialog->isVisible();
        QTimer::singleShot(0, dialog, &QWidget::close);
    });
    // The second question is answered Yes, and the run ends with the cancelled status.
    answerer.pressButton(QDialogButtonBox::Yes);
    CKOVSetupApp(fixture.programPath()).InitInstance();

    const QString box = QStringLiteral("提示");
    // Each question appears after one of the progress dialog's two turns; windows with no text
    // report an empty string.
    QCOMPARE(answerer.seenTitles(), (QStringList{kConfirmTitle, kProgressTitle, box, kProgressTitle, box}));
    QCOMPARE(answerer.seenTexts(), (QStringList{"", "", kStillRunning, "", kStillRunning}));
    QVERIFY(keptRunning);
    QCOMPARE(statusAtEnd, QStringLiteral("用户取消..."));
    // The worker had finished by the time finished was emitted, so the dialog did not end while
    // its thread still ran.
    QVERIFY(workerEnded);
    // Stopped during its start-up pause: nothing was removed.
    QCOMPARE(treeButTheLock(fixture), before);
}

KOV_WIDGET_TEST_MAIN(tst_CKOVSetupApp)
#include "tst_CKOVSetupApp.moc"
