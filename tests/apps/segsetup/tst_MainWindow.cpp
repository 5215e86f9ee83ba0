#include <segsetup/MainWindow.h>

#include <database/KOVDataBase.h>

#include <ChildCheck.h>
#include <DbTestFixture.h>
#include <DebugCapture.h>
#include <Screenshot.h>
#include <SoapTestServer.h>
#include <TestBound.h>
#include <WidgetTest.h>

#include <QLabel>
#include <QProgressBar>
#include <QTimer>

#include <memory>

class tst_MainWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void closesItselfWhenTheUpdateEnds_data();
    void closesItselfWhenTheUpdateEnds();
    void closeDuringACheckStopsTheThreadFirst();

private:
    std::unique_ptr<DbTestFixture> m_database;
    std::unique_ptr<SoapTestServer> m_server;
};

void tst_MainWindow::initTestCase()
{
    m_database = std::make_unique<DbTestFixture>();
    QVERIFY(m_database->isOpen());
    QVERIFY(KOVDataBase::updateClientConfig({}, "127.0.0.1", "86"));
}

void tst_MainWindow::init()
{
    m_server = std::make_unique<SoapTestServer>();
    qputenv("KOV_SERVICE_PORT", QByteArray::number(m_server->port()));
}

void tst_MainWindow::cleanup()
{
    m_server.reset();
}

void tst_MainWindow::closesItselfWhenTheUpdateEnds_data()
{
    QTest::addColumn<bool>("refused");
    QTest::newRow("up to date") << false;
    QTest::newRow("service refuses") << true;
}

void tst_MainWindow::closesItselfWhenTheUpdateEnds()
{
    QFETCH(bool, refused);
    if (refused)
        m_server->answerFault(QStringLiteral("chkBaseSegVersion"), QStringLiteral("Server"), QStringLiteral("busy"));
    else
        m_server->answerReturn(QStringLiteral("chkBaseSegVersion"), QStringLiteral("{\"rtnCode\":0,\"rtnMemo\":\"m\"}"));
    m_server->answerReturn(QStringLiteral("DlBaseSegInfo"), QStringLiteral("{\"rtnCode\":0,\"rtnMemo\":\"m\"}"));

    MainWindow window;
    window.setWindowFlags(Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    QCOMPARE(window.windowTitle(), QStringLiteral("安装程序"));
    QCOMPARE(window.size(), QSize(400, 100));
    KOV_FIND_CHILD(label, QLabel, &window, QStringLiteral("label"));
    QCOMPARE(label->text(), QStringLiteral("正在安装号段数据库，请稍候......"));
    KOV_FIND_CHILD(progress, QProgressBar, &window, QStringLiteral("progressBar"));
    QCOMPARE(progress->maximum(), 0);
    window.show();
    // The thread sleeps a second before its check: the window is up meanwhile.
    QTimer::singleShot(100, &window, [&window, refused] {
        if (!refused)
            Screenshot::save(&window, QStringLiteral("KOVSegSetup"));
    });
    // The window closing is the last window closing: the event loop ends with 0.
    QTimer guard;
    connect(&guard, &QTimer::timeout, [] { QApplication::exit(1); });
    guard.start(TestBound::remainingMs());
    QCOMPARE(QApplication::exec(), 0);
    QVERIFY(!window.isVisible());
    // The run checked and then asked for the base data, and had ended.
    QCOMPARE(m_server->requests().size(), 2);
}

void tst_MainWindow::closeDuringACheckStopsTheThreadFirst()
{
    // A slow answer that finishes: the call is still under way when the window closes.
    m_server->answerTrickle(QStringLiteral("chkBaseSegVersion"), QStringLiteral("{\"rtnCode\":0,\"rtnMemo\":\"m\"}"), 10);
    DebugCapture capture;
    {
        MainWindow window;
        window.show();
        QVERIFY(m_server->waitForRequests(1));
        // As a log-off would: the close waits for the call to end.
        QVERIFY(window.close());
        QVERIFY(!window.isVisible());
    }
    QCoreApplication::processEvents();
    QVERIFY(!capture.text().contains(QStringLiteral("Destroyed while thread is still running")));
    // The run ended before the window let the thread go.
    QCOMPARE(capture.lines().filter(QStringLiteral("Segment Update Finish")).size(), 1);
}

KOV_WIDGET_TEST_MAIN(tst_MainWindow)
#include "tst_MainWindow.moc"
