/*
 * Tests the segment-update dialog, whose constructor starts a background check against a SOAP test
 * server. One database fixture serves the whole class. Each test gets a fresh server that the
 * services are pointed at, and it sets the replies before it builds the dialog. The check button
 * is disabled while a run is going and enabled again when it ends, so each test waits on that
 * button before checking labels, signals and requests sent.
 */
#include <mainwindow/DialogUpdateSeg_p.h>

#include "MainTestHelpers.h"

#include <database/KOVDataBase.h>

#include <DbTestFixture.h>
#include <DebugCapture.h>
#include <ScopedEnvironment.h>
#include <Screenshot.h>
#include <SoapTestServer.h>
#include <TestBound.h>
#include <WidgetTest.h>

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>

#include <memory>

using namespace MainTest;

namespace {

QLabel *label(QWidget *dialog, const char *name)
{
    // QObject::findChild returns null when no child has that object name, so a renamed label makes
    // the caller dereference null.
    return dialog->findChild<QLabel *>(QString::fromLatin1(name));
}

QPushButton *checkButton(QWidget *dialog)
{
    return dialog->findChild<QPushButton *>(QStringLiteral("pushButtonChkSegVersion"));
}

// The state pictures shown, of "labelAnimation", "labelOk", "labelWarning", "labelError".
QStringList shownStates(QWidget *dialog)
{
    QStringList shown;
    for (const char *name : {"labelAnimation", "labelOk", "labelWarning", "labelError"}) {
        // Uses isHidden rather than isVisible so the result holds while the dialog itself is not
        // shown, which is the case in most tests.
        if (!label(dialog, name)->isHidden())
            shown.append(QString::fromLatin1(name));
    }
    return shown;
}

QString versionLine()
{
    // Builds the expected text from the same database calls the dialog reads, so it matches
    // whatever version and count the fixture database holds.
    return QStringLiteral("号段版本：%1(共%2个号段)").arg(KOVDataBase::getSegVersion()).arg(KOVDataBase::getSegCount());
}

} // namespace

class tst_DialogUpdateSeg : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void upToDateReportsUpdatedAndShowsTheVersion();
    void networkFailureEnablesTheCheckAgain();
    void progressCodeChoosesThePicture_data();
    void progressCodeChoosesThePicture();
    void checkDuringACheckStartsNoSecondRun();
    void hiddenAtStartAndAfterCloseWhileTheCheckReports();
    void newerVersionIsPassedOn();
    void destructorWaitsForTheRun();

private:
    // Both steps of a run find the database current.
    void answerUpToDate()
    {
        m_server->answerReturn(QStringLiteral("chkBaseSegVersion"), reply(0));
        m_server->answerReturn(QStringLiteral("DlBaseSegInfo"), reply(0));
    }

    std::unique_ptr<DbTestFixture> m_database;
    std::unique_ptr<SoapTestServer> m_server;
};

void tst_DialogUpdateSeg::initTestCase()
{
    // The database is opened once for all tests; the version must be non-empty so versionLine
    // compares against real data.
    m_database = std::make_unique<DbTestFixture>();
    QVERIFY(m_database->isOpen());
    QVERIFY(!KOVDataBase::getSegVersion().isEmpty());
}

void tst_DialogUpdateSeg::init()
{
    // A new server per test makes sent() counts start at zero in each test; cleanup destroys it
    // again.
    m_server = std::make_unique<SoapTestServer>();
    QVERIFY(pointServicesAt(*m_server));
}

void tst_DialogUpdateSeg::cleanup()
{
    m_server.reset();
}

void tst_DialogUpdateSeg::upToDateReportsUpdatedAndShowsTheVersion()
{
    answerUpToDate();
    DialogUpdateSeg dialog;
    QSignalSpy updated(&dialog, &DialogUpdateSeg::segUpdated);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("号段升级"));
    QCOMPARE(dialog.size(), QSize(420, 260));
    QCOMPARE(label(&dialog, "labelCurrentVersion")->text(), versionLine());
    QCOMPARE(label(&dialog, "label")->text(), QStringLiteral("正在检测号段库是否有更新..."));
    QCOMPARE(shownStates(&dialog), QStringList{"labelAnimation"});
    // The disabled button marks a run in progress; its re-enabling below is the sign that the run
    // ended.
    QVERIFY(!checkButton(&dialog)->isEnabled());

    KOV_TRY_VERIFY(checkButton(&dialog)->isEnabled());
    // At least two signals are expected: one for the report that the database is current and one
    // for the end of the run, against only one in the network failure test.
    QVERIFY(updated.size() >= 2);
    QCOMPARE(shownStates(&dialog), QStringList{"labelOk"});
    QVERIFY(!label(&dialog, "labelOk")->pixmap()->isNull());
    QVERIFY(!label(&dialog, "labelIcon")->pixmap()->isNull());
    QCOMPARE(label(&dialog, "labelCurrentVersion")->text(), versionLine());
    dialog.show();
    Screenshot::save(&dialog, QStringLiteral("KOVMain"));
}

void tst_DialogUpdateSeg::networkFailureEnablesTheCheckAgain()
{
    QTcpServer closed;
    // Listening and then closing leaves a local port that refuses connections, so the run fails at
    // the network; ScopedEnvironment restores the variable when the test leaves scope.
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const ScopedEnvironment port("KOV_SERVICE_PORT", QByteArray::number(closed.serverPort()));
    closed.close();

    DialogUpdateSeg dialog;
    QSignalSpy updated(&dialog, &DialogUpdateSeg::segUpdated);
    KOV_TRY_VERIFY(checkButton(&dialog)->isEnabled());
    // Only the end of the run counts as updated: no report said the database is current.
    QCOMPARE(updated.size(), 1);
    // Either failure picture is accepted, since the code the run reports for a refused connection
    // is not pinned down here.
    QVERIFY(shownStates(&dialog) == QStringList{"labelWarning"} || shownStates(&dialog) == QStringList{"labelError"});
}

void tst_DialogUpdateSeg::progressCodeChoosesThePicture_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<int>("updated");

    // Code 0 keeps the animation, 1 shows OK and is the only code that emits segUpdated, -1 warns,
    // any lower code shows the error, and 2 leaves every picture hidden.
    QTest::newRow("working") << 0 << QStringList{"labelAnimation"} << 0;
    QTest::newRow("done") << 1 << QStringList{"labelOk"} << 1;
    QTest::newRow("no network") << -1 << QStringList{"labelWarning"} << 0;
    QTest::newRow("failed") << -2 << QStringList{"labelError"} << 0;
    QTest::newRow("other failure") << -3 << QStringList{"labelError"} << 0;
    QTest::newRow("above one") << 2 << QStringList() << 0;
}

void tst_DialogUpdateSeg::progressCodeChoosesThePicture()
{
    QFETCH(int, code);
    QFETCH(QStringList, shown);
    QFETCH(int, updated);
    answerUpToDate();
    DialogUpdateSeg dialog;
    KOV_TRY_VERIFY(checkButton(&dialog)->isEnabled());

    QSignalSpy spy(&dialog, &DialogUpdateSeg::segUpdated);
    // The slot is called by name through the meta-object system, so it must stay invokable with
    // exactly a QString and an int.
    QVERIFY(QMetaObject::invokeMethod(&dialog, "onProgressUpdated", Q_ARG(QString, QStringLiteral("文字")),
                                      Q_ARG(int, code)));
    QCOMPARE(label(&dialog, "label")->text(), QStringLiteral("文字"));
    QCOMPARE(shownStates(&dialog), shown);
    QCOMPARE(spy.size(), updated);
    // Each code, 1 included, leaves the button disabled when the slot is called on its own after a
    // finished run.
    QVERIFY(!checkButton(&dialog)->isEnabled());
}

void tst_DialogUpdateSeg::checkDuringACheckStartsNoSecondRun()
{
    answerUpToDate();
    DialogUpdateSeg dialog;
    // The label is cleared so the assertion below shows that checkSegVersion refills it even while
    // the constructor's run is still going.
    label(&dialog, "labelCurrentVersion")->clear();
    dialog.checkSegVersion();
    QCOMPARE(label(&dialog, "labelCurrentVersion")->text(), versionLine());
    KOV_TRY_VERIFY(checkButton(&dialog)->isEnabled());
    // Only one version request reaches the server, so the second call started no run of its own.
    QCOMPARE(sent(*m_server, QStringLiteral("chkBaseSegVersion")).size(), 1);

    // Idle again: the button starts the next run.
    QTest::mouseClick(checkButton(&dialog), Qt::LeftButton);
    QVERIFY(!checkButton(&dialog)->isEnabled());
    KOV_TRY_VERIFY(checkButton(&dialog)->isEnabled());
    QCOMPARE(sent(*m_server, QStringLiteral("chkBaseSegVersion")).size(), 2);
}

void tst_DialogUpdateSeg::hiddenAtStartAndAfterCloseWhileTheCheckReports()
{
    answerUpToDate();
    DialogUpdateSeg dialog;
    QVERIFY(!dialog.isVisible());
    dialog.show();
    // Hiding before the run ends checks that later progress reports do not show the dialog again.
    QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("pushButtonHide")), Qt::LeftButton);
    QVERIFY(!dialog.isVisible());
    QSignalSpy updated(&dialog, &DialogUpdateSeg::segUpdated);
    KOV_TRY_VERIFY(checkButton(&dialog)->isEnabled());
    QVERIFY(updated.size() >= 2);
    QVERIFY(!dialog.isVisible());
}

void tst_DialogUpdateSeg::newerVersionIsPassedOn()
{
    m_server->answerReturn(QStringLiteral("chkBaseSegVersion"),
                           reply(1, QStringLiteral(",\"newVersion\":\"V9\",\"newNum\":\"3\"")));
    m_server->answerFault(QStringLiteral("DlBaseSegInfo"), QStringLiteral("Server"), QStringLiteral("busy"));
    DialogUpdateSeg dialog;
    QSignalSpy found(&dialog, &DialogUpdateSeg::segNewVersionFound);
    KOV_TRY_VERIFY(checkButton(&dialog)->isEnabled());
    QCOMPARE(found.size(), 1);
}

void tst_DialogUpdateSeg::destructorWaitsForTheRun()
{
    answerUpToDate();
    DebugCapture capture;
    {
        // Destroyed straight after construction, without waiting for the run to end.
        DialogUpdateSeg dialog;
    }
    QCOMPARE(DebugCapture::countSystemLines(capture.lines(), QStringLiteral("DialogUpdateSeg Destroyed.")), 1);
    // The run had ended before the dialog went.
    QCOMPARE(capture.lines().filter(QStringLiteral("Segment Update Finish")).size(), 1);
    // The destructor must not log this warning about a thread that is still running.
    QVERIFY(!capture.text().contains(QStringLiteral("Destroyed while thread")));
}

// Supplies main for this widget test class.
KOV_WIDGET_TEST_MAIN(tst_DialogUpdateSeg)
#include "tst_DialogUpdateSeg.moc"
