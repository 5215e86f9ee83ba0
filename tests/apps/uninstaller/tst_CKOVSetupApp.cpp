#include "InstallFixture.h"

#include <uninstaller/CKOVSetupApp.h>
#include <uninstaller/CKOVSetupDlg.h>
#include <uninstaller/CUninstallConfirmDialog.h>

#include <win/SingleInstanceLock.h>

#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

#include <functional>

namespace {

// Saves a picture of a dialog when KOV_SCREENSHOT_DIR names a folder.
void saveScreenshot(QWidget *widget, const QString &name)
{
    const QString dir = qEnvironmentVariable("KOV_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir + QStringLiteral("/KOVUninstall"));
    QVERIFY(widget->grab().save(dir + QStringLiteral("/KOVUninstall/") + name + QStringLiteral(".png")));
}

// Drives the modal dialogs of a run: every 20 ms the active modal widget is offered to the
// first waiting step, which returns true once it has dealt with it. A message box that no step
// takes is noted and closed, and after a minute everything is closed, so a test never blocks.
class ModalDriver : public QObject
{
public:
    using Step = std::function<bool(QWidget *)>;

    explicit ModalDriver(const QList<Step> &steps)
        : m_steps(steps)
    {
        connect(&m_timer, &QTimer::timeout, this, &ModalDriver::poll);
        m_timer.start(20);
        m_clock.start();
    }

    bool done() const { return m_steps.isEmpty(); }
    QStringList seen;       // classes of the modal widgets met, in order
    QStringList unexpected; // texts of message boxes no step took

private:
    void poll()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || m_busy)
            return;
        const QString className = QString::fromLatin1(modal->metaObject()->className());
        if (seen.isEmpty() || seen.last() != className)
            seen << className;
        m_busy = true;
        if (m_clock.elapsed() > 60000) {
            giveUp(modal);
        } else if (!m_steps.isEmpty() && m_steps.first()(modal)) {
            m_steps.removeFirst();
        } else if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            unexpected << box->text();
            box->reject();
        }
        m_busy = false;
    }

    void giveUp(QWidget *modal)
    {
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            if (QAbstractButton *yes = box->button(QMessageBox::Yes))
                yes->click();
            else
                box->reject();
        } else {
            QTimer::singleShot(0, modal, &QWidget::close);
        }
    }

    QList<Step> m_steps;
    QTimer m_timer;
    QElapsedTimer m_clock;
    bool m_busy = false;
};

QString statusOf(QWidget *dialog)
{
    return dialog->findChild<QLabel *>(QStringLiteral("labelStatus"))->text();
}

// Takes the confirmation dialog: optionally unchecks the box, then presses a button.
ModalDriver::Step confirm(const QString &buttonName, bool uncheck = false, bool screenshot = false)
{
    return [=](QWidget *modal) {
        auto *dialog = qobject_cast<CUninstallConfirmDialog *>(modal);
        if (!dialog)
            return false;
        auto *box = dialog->findChild<QCheckBox *>(QStringLiteral("checkBoxDeleteUserData"));
        if (screenshot)
            saveScreenshot(dialog, QStringLiteral("CUninstallConfirmDialog"));
        if (uncheck)
            QTest::mouseClick(box, Qt::LeftButton);
        QTest::mouseClick(dialog->findChild<QPushButton *>(buttonName), Qt::LeftButton);
        return true;
    };
}

// Waits for the progress dialog to show status, then acts on it.
ModalDriver::Step whenStatus(const QString &status, const std::function<void(CKOVSetupDlg *)> &action)
{
    return [=](QWidget *modal) {
        auto *dialog = qobject_cast<CKOVSetupDlg *>(modal);
        if (!dialog || statusOf(dialog) != status)
            return false;
        action(dialog);
        return true;
    };
}

ModalDriver::Step answerBox(const QString &text, const QString &title, QMessageBox::StandardButton button)
{
    return [=](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        if (!box || box->text() != text || box->windowTitle() != title)
            return false;
        box->button(button)->click();
        return true;
    };
}

const QString kRunning = QStringLiteral("正在卸载...");
const QString kFinished = QStringLiteral("卸载顺利完成！");
const QString kStillRunning = QStringLiteral("Halvane安装程序尚未完成。确定要退出吗？ ");

} // namespace

class tst_CKOVSetupApp : public QObject
{
    Q_OBJECT

private slots:
    void lockHeldByClientRefuses();
    void cancelShowsNoProgress();
    void finishedUninstallClosesItself_data();
    void finishedUninstallClosesItself();
    void failureShowsCodeAndClosesWithoutAsking();
    void closeWhileRunningAsksAndStopsCleanly();
};

void tst_CKOVSetupApp::lockHeldByClientRefuses()
{
    InstallFixture fixture;
    QVERIFY(fixture.build());
    const QStringList before = fixture.tree();
    SingleInstanceLock client(QStringLiteral("Halvane"));
    QCOMPARE(client.tryLock(), SingleInstanceLock::Acquired);

    ModalDriver driver({answerBox(QStringLiteral("请关闭所有Halvane窗口，然后重试。"), QStringLiteral("Halvane"),
                                  QMessageBox::Ok)});
    CKOVSetupApp(fixture.programPath()).InitInstance();

    QVERIFY(driver.done());
    QCOMPARE(driver.seen, QStringList{"QMessageBox"});
    QCOMPARE(fixture.tree(), before);
}

void tst_CKOVSetupApp::cancelShowsNoProgress()
{
    InstallFixture fixture;
    QVERIFY(fixture.build());
    const QStringList before = fixture.tree();

    ModalDriver driver({confirm(QStringLiteral("pushButtonCancel"))});
    CKOVSetupApp(fixture.programPath()).InitInstance();

    QVERIFY(driver.done());
    QCOMPARE(driver.seen, QStringList{"CUninstallConfirmDialog"});
    QCOMPARE(fixture.tree(), before);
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

    bool barHidden = false;
    bool stillOpen = false;
    ModalDriver driver({
        confirm(QStringLiteral("pushButtonUninstall"), uncheck, uncheck),
        whenStatus(kRunning, [&](CKOVSetupDlg *dialog) {
            QVERIFY(dialog->isRunning());
            QVERIFY(dialog->findChild<QProgressBar *>()->isVisible());
            QVERIFY(!dialog->findChild<QPushButton *>(QStringLiteral("pushButtonClose"))->isVisible());
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Halvane安装程序"));
            if (uncheck)
                saveScreenshot(dialog, QStringLiteral("CKOVSetupDlg"));
        }),
        whenStatus(kFinished, [&](CKOVSetupDlg *dialog) {
            barHidden = !dialog->findChild<QProgressBar *>()->isVisible();
            stillOpen = dialog->isVisible() && !dialog->isRunning();
            if (uncheck)
                saveScreenshot(dialog, QStringLiteral("CKOVSetupDlg-finished"));
        }),
    });
    CKOVSetupApp(fixture.programPath()).InitInstance();

    QVERIFY(driver.done());
    QVERIFY(driver.unexpected.isEmpty());
    QVERIFY(barHidden);
    QVERIFY(stillOpen); // the finished text shows before the dialog closes by itself
    QVERIFY(!fixture.exists(InstallFixture::kProgram));
    QCOMPARE(fixture.exists(QStringLiteral("root/Corp/Halvane/Data/user.db")), uncheck);
}

void tst_CKOVSetupApp::failureShowsCodeAndClosesWithoutAsking()
{
    InstallFixture fixture;
    QVERIFY(fixture.build());
    QVERIFY(fixture.write(QStringLiteral(".local/share/applications/Halvane/mine.desktop"), "mine"));

    bool shownAsFailure = false;
    ModalDriver driver({
        confirm(QStringLiteral("pushButtonUninstall")),
        whenStatus(QStringLiteral("安装程序发生内部错误，错误代码109，请与软件提供商联系。"), [&](CKOVSetupDlg *dialog) {
            shownAsFailure = !dialog->isRunning() && !dialog->findChild<QProgressBar *>()->isVisible()
                    && dialog->findChild<QPushButton *>(QStringLiteral("pushButtonClose"))->isVisible();
            saveScreenshot(dialog, QStringLiteral("CKOVSetupDlg-error109"));
            QTimer::singleShot(0, dialog, &QWidget::close);
        }),
    });
    CKOVSetupApp(fixture.programPath()).InitInstance();

    QVERIFY(driver.done());
    QVERIFY(shownAsFailure);
    QCOMPARE(driver.unexpected, QStringList());
    QVERIFY(!driver.seen.contains(QStringLiteral("QMessageBox")));
    QVERIFY(fixture.exists(InstallFixture::kProgram));
}

void tst_CKOVSetupApp::closeWhileRunningAsksAndStopsCleanly()
{
    InstallFixture fixture;
    QVERIFY(fixture.build());
    const QStringList before = fixture.tree();

    QString statusAtEnd;
    bool workerEnded = false;
    bool keptRunning = false;
    ModalDriver driver({
        confirm(QStringLiteral("pushButtonUninstall")),
        whenStatus(kRunning, [&](CKOVSetupDlg *dialog) {
            connect(dialog, &QDialog::finished, dialog, [&, dialog] {
                statusAtEnd = statusOf(dialog);
                auto *worker = dialog->findChild<UninstallThread *>();
                workerEnded = worker && worker->isFinished();
            });
            // Escape closes as the close button does.
            QTimer::singleShot(0, dialog, [dialog] { QTest::keyClick(dialog, Qt::Key_Escape); });
        }),
        answerBox(kStillRunning, QStringLiteral("提示"), QMessageBox::No),
        whenStatus(kRunning, [&](CKOVSetupDlg *dialog) {
            keptRunning = dialog->isRunning() && dialog->isVisible();
            QTimer::singleShot(0, dialog, &QWidget::close);
        }),
        answerBox(kStillRunning, QStringLiteral("提示"), QMessageBox::Yes),
    });
    CKOVSetupApp(fixture.programPath()).InitInstance();

    QVERIFY(driver.done());
    QVERIFY(keptRunning);
    QCOMPARE(statusAtEnd, QStringLiteral("用户取消..."));
    QVERIFY(workerEnded);
    // Stopped during its start-up pause: nothing was removed.
    QCOMPARE(fixture.tree(), before);
}

QTEST_MAIN(tst_CKOVSetupApp)
#include "tst_CKOVSetupApp.moc"
