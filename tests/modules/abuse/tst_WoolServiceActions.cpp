/*
 * Gives ServiceActionsTest the anti-abuse actions. Each action names the service methods it calls,
 * the reply to send, and a function that builds widgets and triggers the call; the download
 * actions also pass a save-dialog handler. Every widget is created with new and handed to the
 * Owner vector at once, so the vector deletes it. prepare points WoolService at the server,
 * answers the two list syncs with empty lists, empties the finished and upload tables, and queues
 * success replies for UserServiceVerify, PackTran and PackMerge.
 */
#include <abuse/AutoSyncData.h>
#include <abuse/AutoUploadFile.h>
#include <abuse/FormWoolCharge.h>
#include <abuse/FormWoolDealing.h>
#include <abuse/FormWoolFee.h>
#include <abuse/FormWoolFinished.h>
#include <abuse/FormWoolUpload.h>
#include <abuse/WoolAccountService.h>
#include <shared/checktabs/FormAccountInfo.h>

#include "WoolService.h"

#include <ListShown.h>
#include <ServiceActionsTest.h>
#include <SqlTestHelpers.h>
#include <TestBound.h>
#include <WidgetTest.h>

#include <QPushButton>
#include <QTableView>
#include <QtTest>

using HostileService::Action;
using Owner = std::vector<std::unique_ptr<QWidget>>;
using Row = QMap<QString, QString>;
using checktabs::FormAccountInfo;

namespace {

// Also passed to the ServiceActionsTest constructor and stored as the owner of the rows added
// below.
const QString UserCode = QStringLiteral("hostile");
// Carries usercode, ssohash and userhash, so every widget here is signed on.
const Row SignedOn{{"usercode", UserCode}, {"ssohash", "S-9"}, {"userhash", "H"}};
// The task id stored as finished and then found again in the finished table.
const QString Task = QStringLiteral("42");

// rtnCode 0 refuses the call.
const QString Refusal = QStringLiteral(R"({"rtnCode":0,"rtnMemo":"m"})");
// A query shows the memo of a negative code.
const QString QueryRefusal = QStringLiteral(R"({"rtnCode":-1,"rtnMemo":"m"})");
// One row each for the fee and charge queries, in the fields the query tabs read.
const QString FeeRows = WoolService::listReply(
    1, {{{"taskid", "1"}, {"serialnum", "1"}, {"usercode", "u"}, {"fee_count", "3"}, {"origfilename", "f"},
         {"create_time", "c"}, {"finish_time", "f"}, {"price", "0.01"}, {"duefee", "1"}, {"settlefee", "1"},
         {"giftfee", "0"}}});
const QString ChargeRows = WoolService::listReply(
    1, {{{"chargeid", "1"}, {"serialnum", "1"}, {"usercode", "u"}, {"chargetime", "2026-12-01"},
         {"chargemoney", "1"}, {"giftmoney", "1"}}});
// One running task and one finished task, replied to the sync pass's list calls.
const QString Running = WoolService::listReply(
    1, {{{"taskid", "r"}, {"state", "2"}, {"statestr", "s"}, {"pnumfiletype", "1"}, {"hmzs", "3"},
         {"feecount", "3"}, {"origfilename", "f"}, {"create_time", "c"}, {"memo", "m"}}});
const QString Finished = WoolService::listReply(
    1, {{{"taskid", "f"}, {"isdeliver", "0"}, {"hmzs", "3"}, {"zcsl", "1"}, {"ycsl", "1"}, {"wzsl", "1"},
         {"feecount", "3"}, {"origfilename", "f"}, {"finishtime", "t"}, {"settlefee", "1"}, {"memo", "m"}}});

// The tab is owned before it is signed on or clicked, so a failing check later still deletes it.
template<class Tab>
void query(Owner &owner)
{
    auto *tab = new Tab;
    owner.emplace_back(tab);
    tab->setAccountInfo(SignedOn);
    tab->resize(900, 400);
    tab->show();
    QTest::mouseClick(tab->template findChild<QPushButton *>("pushButtonQuery"), Qt::LeftButton);
}

// Owned as soon as it is created; the test fails if the list does not show after sign-on.
FormWoolFinished *finishedTab(Owner &owner)
{
    auto *tab = new FormWoolFinished;
    owner.emplace_back(tab);
    tab->setAccountInfo(SignedOn);
    if (!ListShown::refreshed(*tab))
        QTest::qFail("the tab did not show its list", __FILE__, __LINE__);
    tab->resize(900, 500);
    tab->show();
    return tab;
}

void download(Owner &owner)
{
    // Only the fields the table needs are stored for Task.
    QCOMPARE(KOVDataBase::updateWoolCheckFinishInfos(
        SqlTest::rowMap({{{"taskid", Task}, {"isdeliver", "0"}, {"hmzs", "3"}, {"origfilename", "f"}}}), UserCode), 0);
    FormWoolFinished *tab = finishedTab(owner);
    auto *table = tab->findChild<QTableView *>("tableWidget");
    // Every cell's Qt::UserRole value is searched for Task, and the row that holds it is
    // double-clicked in column 0; QFAIL runs when no cell matches.
    for (int row = 0; row < table->model()->rowCount(); ++row) {
        for (int column = 0; column < table->model()->columnCount(); ++column) {
            if (table->model()->index(row, column).data(Qt::UserRole).isValid() && table->model()->index(row, column).data(Qt::UserRole).toString() == Task) {
                tab->on_tableWidget_cellDoubleClicked(row, 0);
                return;
            }
        }
    }
    QFAIL("The task is not listed.");
}

// A sync pass stores what the service listed; the tabs then show it.
void syncedLists(Owner &owner)
{
    // One sync pass stores the lists, and the test waits for the worker's thread to end before any
    // tab reads them.
    AutoSyncData worker;
    worker.setAccountInfo(SignedOn);
    worker.startPass();
    KOV_WAIT_THREAD(worker);
    auto *dealing = new FormWoolDealing;
    owner.emplace_back(dealing);
    dealing->setAccountInfo(SignedOn);
    dealing->onDataUpdated();
    dealing->resize(900, 400);
    dealing->show();
    FormWoolFinished *finished = finishedTab(owner);
    auto *table = finished->findChild<QTableView *>("tableWidget");
    // The statistics of the first task.
    if (table->model()->rowCount() > 0 && table->model()->index(0, 0).data(Qt::UserRole).isValid())
        table->selectRow(0);
}

// A file goes up; the upload list then shows what the service answered, row by row.
void upload(Owner &owner)
{
    // A file path from HostileService is queued as an upload for UserCode.
    const QString path = HostileService::smallestUpload();
    QCOMPARE(KOVDataBase::addFileUpload("wool", "", UserCode, QStringLiteral("numbers.txt"), path, "1", "1", "memo"), 0);
    AutoUploadFile worker;
    worker.setAccountInfo(SignedOn);
    // One upload pass sends the file; the tab is loaded only after the worker's thread ends.
    worker.startPass();
    KOV_WAIT_THREAD(worker);
    auto *tab = new FormWoolUpload;
    owner.emplace_back(tab);
    tab->setAccountInfo(SignedOn);
    tab->onDataUpdated();
    tab->resize(900, 400);
    tab->show();
    // Double-clicking column 1 of each row opens that row's message.
    for (int row = 0; row < tab->findChild<QTableView *>("tableWidget")->model()->rowCount(); ++row)
        tab->on_tableWidget_cellDoubleClicked(row, 1);
}

QMap<QString, Action> actions()
{
    // Each query action appears both with rows and with a refusal, and a download is tried both
    // refused and with a base64 file.
    return {
        {"fee query", {{"GetCostInfo"}, FeeRows, query<FormWoolFee>}},
        {"charge query", {{"GetChargeInfo"}, ChargeRows, query<FormWoolCharge>}},
        {"fee query refused", {{"GetCostInfo"}, QueryRefusal, query<FormWoolFee>}},
        {"result download refused", {{"DlfhymResultFile"}, Refusal, download, HostileService::saveInTheTestFolder}},
        {"result download",
         {{"DlfhymResultFile"},
          QStringLiteral(R"({"rtnCode":1,"rtnMemo":"ok","fileName":"r.zip","fileContent":"UEs=","fcEncodeType":"base64"})"),
          download, HostileService::saveInTheTestFolder}},
        {"balance",
         {{"GetUserBalance"},
          QStringLiteral(R"({"rtnCode":1,"remainmoney":"1","giftmoney":"2","topaymoney":"0","validnum":"3"})"),
          [](Owner &owner) {
              // The strip is sized, shown, and then signed on; the sign-on is what sends
              // GetUserBalance.
              FormAccountInfo::Settings settings;
              settings.serviceName = QStringLiteral("防薅羊毛检测服务");
              settings.signOnKey = true;
              auto *strip = new FormAccountInfo(settings, std::make_unique<WoolAccountService>());
              owner.emplace_back(strip);
              strip->setClientID(QStringLiteral("wool"));
              strip->resize(908, 30);
              strip->show();
              strip->setAccountInfo(SignedOn);
          }}},
        {"synced running list", {{"GetfhymTask"}, Running, syncedLists}},
        {"synced finished list", {{"GetfhymHt"}, Finished, syncedLists}},
        {"upload refused", {{"SubmitfhymFile"}, Refusal, upload}},
        {"upload turned down", {{"SubmitfhymFile"}, QStringLiteral(R"({"rtnCode":-4,"rtnMemo":"m","taskid":"7"})"), upload}},
        {"upload with a result detail",
         {{"SubmitfhymFile"},
          QStringLiteral(R"({"rtnCode":1,"rtnMemo":"[2026-12-12 10:00:00] 部分非法\r\n有效1个，无效1个，限制0个\r\n1",)"
                         R"("taskid":"7","inserttime":"2026-12-12 10:00:00"})"),
          upload}},
    };
}

} // namespace

// The anti-abuse tabs and strip against a hostile service: whatever a reply holds shows as
// text and is no path, and a reply that is too long or never ends fails within the (lowered)
// deadline.
class tst_WoolServiceActions : public ServiceActionsTest
{
    Q_OBJECT

public:
    tst_WoolServiceActions()
        : ServiceActionsTest(UserCode)
    {
    }

private:
    QMap<QString, Action> actions() const override { return ::actions(); }
    void prepare(SoapTestServer &server) override;
};

// The list syncs answer with empty lists unless an action gives its own reply.
void tst_WoolServiceActions::prepare(SoapTestServer &server)
{
    WoolService::pointAt(server);
    server.answerReturn("GetfhymTask", QStringLiteral(R"({"rtnCode":1,"rsCount":0})"));
    server.answerReturn("GetfhymHt", QStringLiteral(R"({"rtnCode":1,"rsCount":0})"));
    // Emptied tables, so only the rows each action stores can show.
    QVERIFY(SqlTest::exec("delete from user.WOOL_CHECK_FINISHED"));
    QVERIFY(SqlTest::exec("delete from user.FILE_UPLOAD"));
    // UserServiceVerify, PackTran and PackMerge answer with success, so an upload action only
    // varies the SubmitfhymFile reply.
    server.answerReturn("UserServiceVerify", R"({"rtnCode":1,"rtnMemo":"ok"})");
    server.answerReturn("PackTran", R"({"rtnCode":1})");
    server.answerReturn("PackMerge", R"({"rtnCode":1,"fileHash":"FH-9"})");
}

KOV_WIDGET_TEST_MAIN(tst_WoolServiceActions)
#include "tst_WoolServiceActions.moc"
