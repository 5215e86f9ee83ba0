#include <scheme/FormHelpme.h>

#include "SegmentTestHelpers.h"

#include <database/KOVDataBase.h>
#include <soapcall/SoapLimits.h>

#include <DbTestFixture.h>
#include <HostileCheck.h>
#include <HostileService.h>
#include <LifetimeProbe.h>
#include <ScopedEnvironment.h>
#include <SoapTestServer.h>
#include <TestBound.h>
#include <WidgetTest.h>

#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <memory>

using namespace SegmentTest;

// The scheme builder's segment query against a hostile or stalled service: what the reply
// holds shows as text, a reply that is too long or never ends fails within the (lowered)
// deadline, and the page deleted during the query goes without waiting for it; the page
// deleted while one of its dialogs is open takes the dialog along.
class tst_SchemeServiceActions : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void segmentQueryAgainstAHostileService_data();
    void segmentQueryAgainstAHostileService();
    void pageDeletedDuringTheQuery();
    void pageDeletedWhileItsDialogIsOpen_data();
    void pageDeletedWhileItsDialogIsOpen();

private:
    std::unique_ptr<DbTestFixture> m_database;
    std::unique_ptr<SoapTestServer> m_server;
};

void tst_SchemeServiceActions::initTestCase()
{
    m_database = std::make_unique<DbTestFixture>();
    QVERIFY(m_database->isOpen());
    QVERIFY(KOVDataBase::updateClientConfig({}, "127.0.0.1", "86"));
}

void tst_SchemeServiceActions::init()
{
    m_server = std::make_unique<SoapTestServer>();
    qputenv("KOV_SERVICE_PORT", QByteArray::number(m_server->port()));
    m_server->answerReturn("DlDySegInfo", reply(0));
    m_server->answerReturn("chkBaseSegVersion", reply(0));
    m_server->answerReturn("DlBaseSegInfo", reply(0));
}

void tst_SchemeServiceActions::cleanup()
{
    m_server.reset();
}

void tst_SchemeServiceActions::segmentQueryAgainstAHostileService_data()
{
    HostileService::addColumns();
    HostileService::addRows(QString());
}

void tst_SchemeServiceActions::segmentQueryAgainstAHostileService()
{
    QFETCH(QString, kind);
    QFETCH(QString, value);
    HostileService::answer(*m_server, "GetDySeg", reply(1, ",\"segChkInfo\":\"1344567,61,20,10,9,150,70,3\""), kind,
                           value);

    FormHelpme page;
    page.show();
    HostileCheck check;
    auto *add = page.findChild<QPushButton *>("pushButtonQuick");
    QTest::keyClicks(page.findChild<QLineEdit *>("lineEditSeg"), "1344567");
    QTest::mouseClick(add, Qt::LeftButton);
    KOV_TRY_VERIFY(add->isEnabled());
    // The lowered deadline ended the query: the client cut the trickled answer.
    if (kind == QLatin1String("trickle"))
        KOV_TRY_VERIFY(m_server->cutAnswers() > 0);
    HostileCheck::settle();
    const QStringList offenders = check.findings();
    QVERIFY2(offenders.isEmpty(), qPrintable(offenders.join(QLatin1Char('\n'))));
}

void tst_SchemeServiceActions::pageDeletedDuringTheQuery()
{
    m_server->answerStall("GetDySeg");
    const int threads = LifetimeProbe::threadCount();
    // No deadline of the query comes within the test: while its call waits, its thread runs.
    const ScopedEnvironment noDeadline(SoapLimits::DeadlineVariable,
                                       QByteArray::number(TestBound::pastTheBoundMs()));
    auto *page = new FormHelpme;
    page->show();
    QTest::keyClicks(page->findChild<QLineEdit *>("lineEditSeg"), "1344567");
    QTest::mouseClick(page->findChild<QPushButton *>("pushButtonQuick"), Qt::LeftButton);
    KOV_TRY_COMPARE(m_server->requests().size(), 1);
    QElapsedTimer clock;
    clock.start();
    delete page;
    qInfo("the page went in %lld ms", clock.elapsed());
    // The page went without waiting for its query, whose thread still waits at the server.
    QVERIFY(LifetimeProbe::threadCount() > threads);
    QCOMPARE(m_server->requests().size(), 1);
    // Once the service has gone, the query's thread ends by itself.
    m_server.reset();
    QVERIFY(LifetimeProbe::waitForThreads(threads));
}

void tst_SchemeServiceActions::pageDeletedWhileItsDialogIsOpen_data()
{
    QTest::addColumn<QByteArray>("slot");
    QTest::addColumn<int>("accepted"); // dialogs accepted before the one the page goes under
    QTest::newRow("segment choice") << QByteArray("on_step1PB_clicked") << 0;
    QTest::newRow("scheme name") << QByteArray("on_saveRulePB_clicked") << 0;
    QTest::newRow("scheme deleted notice") << QByteArray("on_delRulePB_clicked") << 0;
    QTest::newRow("export options") << QByteArray("on_commandLinkButtonExport_clicked") << 0;
    QTest::newRow("export file") << QByteArray("on_commandLinkButtonExport_clicked") << 1;
}

void tst_SchemeServiceActions::pageDeletedWhileItsDialogIsOpen()
{
    QFETCH(QByteArray, slot);
    QFETCH(int, accepted);
    QVERIFY(KOVDataBase::addUserSolution(QStringLiteral("mine"), {}));
    QPointer<FormHelpme> page = new FormHelpme;
    page->show();
    auto *schemes = page->findChild<QComboBox *>("ruleComboBox");
    schemes->setCurrentIndex(schemes->count() - 1);

    DialogAnswerer answerer;
    for (int i = 0; i < accepted; ++i)
        answerer.handle([](QWidget *dialog) { static_cast<QDialog *>(dialog)->accept(); });
    answerer.handle([&page](QWidget *) { delete page.data(); });
    QVERIFY(QMetaObject::invokeMethod(page, slot.constData()));
    QVERIFY(!page);
    QCOMPARE(answerer.answered(), accepted + 1);
    QTest::qWait(100);
    QCOMPARE(answerer.answered(), accepted + 1);
    QVERIFY(!QApplication::activeModalWidget());
}

KOV_WIDGET_TEST_MAIN(tst_SchemeServiceActions)
#include "tst_SchemeServiceActions.moc"
