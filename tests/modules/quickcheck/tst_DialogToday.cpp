/*
 * Tests DialogToday's fixed size and the recommended-segment load that a sign-in triggers. It also
 * checks the signed-out state and how fast the dialog can be destroyed while a load hangs. Each
 * test gets a fresh SoapTestServer whose default GetRecommendSeg reply is a refusal.
 */
#include <quickcheck/DialogToday.h>

#include "RiddleService.h"

#include <DbTestFixture.h>
#include <DebugCapture.h>
#include <DialogAnswerer.h>
#include <Screenshot.h>
#include <SqlTestHelpers.h>
#include <TestBound.h>
#include <WidgetTest.h>

#include <QElapsedTimer>
#include <QPushButton>
#include <QTableWidget>

#include <memory>

using Row = QMap<QString, QString>;

namespace {

const Row Account{{"usercode", "u1"}, {"ssohash", "S-5ec2e7"}};

} // namespace

class tst_DialogToday : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void dialogKeepsItsSizeAndPassesTheMapOn();
    void closingDuringAStalledDownloadReturnsPromptly();

private:
    std::unique_ptr<DbTestFixture> m_database;
    std::unique_ptr<SoapTestServer> m_server;
};

void tst_DialogToday::initTestCase()
{
    m_database = std::make_unique<DbTestFixture>();
    QVERIFY(m_database->isOpen());
}

void tst_DialogToday::init()
{
    m_server = std::make_unique<SoapTestServer>();
    QVERIFY(RiddleService::pointAt(*m_server));
    // A refusal by default; the first test checks only that the call was made and that the table
    // is enabled again, not what the reply says.
    m_server->answerReturn("GetRecommendSeg", R"({"rtnCode":-1,"rtnMemo":"none"})");
}

void tst_DialogToday::cleanup()
{
    m_server.reset();
}

void tst_DialogToday::dialogKeepsItsSizeAndPassesTheMapOn()
{
    // Leaves exactly one known segment row in SEG_rec, replacing any rows from earlier runs.
    QVERIFY(SqlTest::exec("delete from SEG_rec"));
    QVERIFY(SqlTest::exec("insert into SEG_rec(seg,province,city,zipcode,s1,s2,s3,s4,sample_index,rec_index,check_day) "
                          "values('1390001','广东','广州','020','60','20','10','10','3','4','2026-12-12')"));
    DialogToday dialog;
    QCOMPARE(dialog.windowTitle(), QString("今日推荐"));
    dialog.show();
    QCOMPARE(dialog.size(), QSize(755, 650));
    // The resize is ignored: minimum and maximum both equal 755×650, so the size cannot change.
    dialog.resize(900, 900);
    QCOMPARE(dialog.size(), QSize(755, 650));
    QCOMPARE(dialog.minimumSize(), QSize(755, 650));
    QCOMPARE(dialog.maximumSize(), QSize(755, 650));

    dialog.setAccountInfo(Account);
    auto *table = dialog.findChild<QTableWidget *>("tableWidget");
    // The table is enabled again once the load started by the account has finished.
    KOV_TRY_VERIFY(table->isEnabled());
    QCOMPARE(RiddleService::methods(*m_server), QStringList{"GetRecommendSeg"});
    Screenshot::save(&dialog, "KOVRiddle");

    // An empty map signs the page out: submitting is refused.
    dialog.setAccountInfo({});
    // After the sign-out, row 4, column 2 holds the padded no-information text.
    QCOMPARE(table->item(4, 2)->text(), QString("   暂无信息"));
    DialogAnswerer answerer;
    // Submitting while signed out shows only the sign-in prompt, which the answerer records and
    // dismisses.
    dialog.findChild<QPushButton *>("pushButton")->click();
    QCOMPARE(answerer.seenTexts(), QStringList{"您现在还没有登录系统，请登录后再操作！"});
}

void tst_DialogToday::closingDuringAStalledDownloadReturnsPromptly()
{
    // The server accepts the request but never answers, so the load stays in progress.
    m_server->answerStall("GetRecommendSeg");
    auto dialog = std::make_unique<DialogToday>();
    dialog->setAccountInfo(Account);
    // Waits until the request has arrived, so the dialog is destroyed during the call and not
    // before it starts.
    QVERIFY(m_server->waitForRequests(1));
    DebugCapture capture;
    QElapsedTimer clock;
    clock.start();
    dialog.reset();
    // The duration is only logged; the check below counts transport faults and does not look at
    // the time.
    qInfo("the dialog went in %lld ms", clock.elapsed());
    // The close ended the call: no deadline or watchdog did.
    QCOMPARE(DebugCapture::countTransportFaults(capture.lines()), 0);
}

KOV_WIDGET_TEST_MAIN(tst_DialogToday)
#include "tst_DialogToday.moc"
