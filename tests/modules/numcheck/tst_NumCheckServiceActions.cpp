/*
 * Feeds replies from a hostile test service through ServiceActionsTest to the number-check tabs,
 * the account strip, the binding dialog and the sync and upload workers. actions() maps each row
 * name to the methods that get the hostile reply, the reply itself, and a function that builds
 * widgets into the test's Owner vector and makes them send that call. The two download rows also
 * name a save hook. prepare gives the service ordinary answers for the other calls these functions
 * make and first empties the finished and upload tables, so each row starts from the same
 * database.
 */
#include <numcheck/AutoSyncData.h>
#include <numcheck/AutoUploadFile.h>
#include <numcheck/DialogBindSystem.h>
#include <numcheck/FormBzjcCharge.h>
#include <numcheck/FormBzjcDealing.h>
#include <numcheck/FormBzjcFee.h>
#include <numcheck/FormBzjcFinished.h>
#include <numcheck/FormBzjcUpload.h>
#include <numcheck/NumCheckAccountService.h>
#include <shared/checktabs/FormAccountInfo.h>

#include "AccountServiceTest.h"
#include "NumCheckService.h"
#include "TabTestHelpers.h"

#include <ListShown.h>
#include <ServiceActionsTest.h>
#include <SqlTestHelpers.h>
#include <TestBound.h>
#include <WidgetTest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

using HostileService::Action;
using Owner = std::vector<std::unique_ptr<QWidget>>;
using checktabs::FormAccountInfo;

namespace {

const QString ClientId = NumCheckService::ClientId;
// The user every row signs on as, also passed to ServiceActionsTest; rows are written and read
// under this user and ClientId.
const QString UserCode = QStringLiteral("hostile");
const QString Batch = QStringLiteral("B-1");

// Wraps one record into a reply with rsCount 1 and sumMoney 9; e.g. the fields "batchid":"r" end
// up as {"batchid":"r"} under key r0.
QString rows(const QString &fields)
{
    return QStringLiteral(R"({"rtnCode":1,"rtnMemo":"ok","rsCount":1,"sumMoney":"9","r0":{%1}})").arg(fields);
}

// rtnCode 0 with a memo is the refusal used by the download, binding and upload rows.
const QString Refusal = QStringLiteral(R"({"rtnCode":0,"rtnMemo":"m"})");
// A query shows the memo of a negative code.
const QString QueryRefusal = QStringLiteral(R"({"rtnCode":-1,"rtnMemo":"m"})");
// One full record each for the fee and charge tables.
const QString FeeRows = rows(QStringLiteral(
    R"("serialnum":"1","batchid":"b","batchtype":"1","detail":"d","usercode":"u","submittime":"2024-01-01",)"
    R"("finishtime":"2024-01-02","numcount":"100","finishcount":"90","price":"0.01","settlefee":"0.9","giftfee":"0")"));
const QString ChargeRows = rows(QStringLiteral(
    R"("serialnum":"1","chargeid":"1","usercode":"u","chargetime":"2024-01-01","chargemoney":"1","giftmoney":"1")"));
// Records for the running and finished lists, reached through a sync pass.
const QString Running = rows(QStringLiteral(
    R"("batchid":"r","batchtype":"1","detail":"a\r\nb","numcount":"100","finishcount":"10","optstatus":"x",)"
    R"("isverify":"1","submittime":"2024-01-01 10:00:00")"));
const QString Finished = rows(QStringLiteral(
    R"("batchid":"f","batchtype":"1","detail":"a\r\nb\r\nc\r\nd\r\ne：f","resulttj":"s","submittime":"t",)"
    R"("finishtime":"t","settlefee":"1","giftfee":"1","numcount":"1","dlcount":"0","finishcount":"1",)"
    R"("optstatus":"9","ispass":"1","isdeliver":"0","delivertime":"")"));

template<class Tab>
void query(Owner &owner)
{
    // The widget is handed to the Owner vector at once, which deletes it together with the test's
    // other widgets.
    auto *tab = new Tab;
    owner.emplace_back(tab);
    tab->setHost(NumCheckService::host(), NumCheckService::port());
    tab->setAccountInfo(TabTest::signedOn(UserCode));
    tab->resize(900, 400);
    tab->show();
    // The template keyword is needed because findChild is a member template called on an object of
    // the dependent type Tab.
    QTest::mouseClick(tab->template findChild<QPushButton *>("pushButtonQuery"), Qt::LeftButton);
}

FormBzjcFinished *finishedTab(Owner &owner)
{
    auto *tab = new FormBzjcFinished;
    owner.emplace_back(tab);
    tab->setClientID(ClientId);
    tab->setClientName(QStringLiteral("N"));
    tab->setHost(NumCheckService::host(), NumCheckService::port());
    tab->setAccountInfo(TabTest::signedOn(UserCode));
    // The tab must show its list from the database before the row's action; if it does not, the
    // test is marked failed.
    if (!ListShown::refreshed(*tab))
        QTest::qFail("the tab did not show its list", __FILE__, __LINE__);
    tab->resize(900, 500);
    tab->show();
    return tab;
}

void download(Owner &owner)
{
    // A finished, passed and not yet delivered batch B-1 is stored so the tab lists it;
    // double-clicking its row then asks for DlResultFile.
    QCOMPARE(KOVDataBase::updateBzjcCheckFinishInfos(
        SqlTest::rowMap({{{"batchid", Batch}, {"ispass", "1"}, {"isdeliver", "0"}, {"detail", "d"}}}), UserCode,
        ClientId), 0);
    FormBzjcFinished *tab = finishedTab(owner);
    tab->on_tableWidget_cellDoubleClicked(TabTest::rowOf(tab->findChild<QTableView *>("tableWidget"), 0, Batch), 0);
}

void bindDialog(Owner &owner, const char *button)
{
    auto *dialog = new DialogBindSystem;
    owner.emplace_back(dialog);
    dialog->setSysRegInfo(QStringLiteral("1"), QStringLiteral("h1"));
    dialog->show();
    dialog->findChild<QLineEdit *>("lineEditUserID")->setText(QStringLiteral("t-user"));
    // The code shown in labelCode comes from the fixed code source set in the constructor and is
    // copied into the input, so the entered code matches the shown one.
    dialog->findChild<QLineEdit *>("lineEditValidateCode")->setText(dialog->findChild<QLabel *>("labelCode")->text());
    // The button name selects which request the dialog sends: binding or account opening.
    dialog->findChild<QPushButton *>(QLatin1String(button))->click();
}

// A sync pass stores what the service listed; the tabs then show it.
void syncedLists(Owner &owner)
{
    // The sync worker runs one pass and the test waits for its thread, so the hostile lists are in
    // the database before the tabs read them.
    AutoSyncData worker;
    worker.setClientID(ClientId);
    worker.setHost(NumCheckService::host(), NumCheckService::port());
    worker.setAccountInfo(TabTest::signedOn(UserCode));
    worker.startPass();
    KOV_WAIT_THREAD(worker);
    auto *dealing = new FormBzjcDealing;
    owner.emplace_back(dealing);
    dealing->setClientID(ClientId);
    dealing->setAccountInfo(TabTest::signedOn(UserCode));
    dealing->onDataUpdated();
    dealing->resize(900, 400);
    dealing->show();
    FormBzjcFinished *finished = finishedTab(owner);
    auto *table = finished->findChild<QTableView *>("tableWidget");
    // The statistics of the first batch.
    if (table->model()->rowCount() > 0 && table->model()->index(0, 0).data(Qt::UserRole).isValid())
        table->selectRow(0);
}

// A file goes up; the upload list then shows what the service answered, row by row.
void upload(Owner &owner)
{
    // The smallest upload file the service actions test provides is queued as an upload row with
    // memo text before the worker's pass.
    const QString path = HostileService::smallestUpload();
    QCOMPARE(KOVDataBase::addFileUpload("bzjc", ClientId, UserCode, QStringLiteral("numbers.txt"), path, "1", "1", "memo"), 0);
    AutoUploadFile worker;
    worker.setAccountInfo(TabTest::signedOn(UserCode));
    worker.setClientID(ClientId);
    worker.setHost(NumCheckService::host(), NumCheckService::port());
    worker.startPass();
    KOV_WAIT_THREAD(worker);
    auto *tab = new FormBzjcUpload;
    owner.emplace_back(tab);
    tab->setClientID(ClientId);
    tab->setAccountInfo(TabTest::signedOn(UserCode));
    tab->onDataUpdated();
    tab->resize(900, 400);
    tab->show();
    // Each listed row is double-clicked in column 1.
    for (int row = 0; row < tab->findChild<QTableView *>("tableWidget")->model()->rowCount(); ++row)
        tab->on_tableWidget_cellDoubleClicked(row, 1);
}

QMap<QString, Action> actions()
{
    // Each row gives the methods answered with the hostile reply, the reply and the function that
    // reaches them; the download rows add the save hook.
    return {
        {"fee query", {{"GetCostInfo"}, FeeRows, query<FormBzjcFee>}},
        {"charge query", {{"GetChargeInfo"}, ChargeRows, query<FormBzjcCharge>}},
        {"fee query refused", {{"GetCostInfo"}, QueryRefusal, query<FormBzjcFee>}},
        {"result download refused", {{"DlResultFile"}, Refusal, download, HostileService::saveInTheTestFolder}},
        {"result download",
         {{"DlResultFile"}, QStringLiteral(R"({"rtnCode":2,"rtnMemo":"ok","fileName":"r.zip","fileContent":"UEs="})"),
          download, HostileService::saveInTheTestFolder}},
        {"balance",
         {{"GetUserBalance"},
          QStringLiteral(R"({"rtnCode":1,"remainmoney":"1","giftmoney":"2","topaymoney":"0","validnum":"3"})"),
          [](Owner &owner) {
              auto *strip = new FormAccountInfo(
                  FormAccountInfo::Settings{QStringLiteral("空号检测服务"), QString(), {{ClientId, "1"}}},
                  std::make_unique<NumCheckAccountService>());
              owner.emplace_back(strip);
              strip->setHost(NumCheckService::host(), NumCheckService::port());
              strip->setClientID(ClientId);
              strip->resize(908, 30);
              strip->show();
              strip->setAccountInfo(TabTest::signedOn(UserCode));
          }}},
        {"provider binding", {{"BindSysAccount"}, Refusal, [](Owner &owner) {
             bindDialog(owner, "pushButtonBindService");
         }}},
        {"provider account opening", {{"RegSysAccount"}, Refusal, [](Owner &owner) {
             bindDialog(owner, "pushButtonRegService");
         }}},
        {"synced running list", {{"GetDealInfo"}, Running, syncedLists}},
        {"synced finished list", {{"GetFinishedInfo"}, Finished, syncedLists}},
        {"upload refused", {{"SubmitPnumFile"}, Refusal, upload}},
        {"upload with a result detail",
         {{"SubmitPnumFile"},
          QStringLiteral(R"({"rtnCode":1,"rtnMemo":"[2026-12-12 10:00:00] 部分非法\r\n有效1个，无效1个，限制0个\r\n1",)"
                         R"("batchid":"B-9","submittime":"2026-12-12 10:00:00"})"),
          upload}},
    };
}

} // namespace

// The number-check tabs, strip and binding dialog against a hostile service: whatever a reply
// holds shows as text and is no path, and a reply that is too long or never ends fails within
// the (lowered) deadline.
class tst_NumCheckServiceActions : public ServiceActionsTest
{
    Q_OBJECT

public:
    tst_NumCheckServiceActions()
        : ServiceActionsTest(UserCode)
    {
        // A fixed code source makes the dialog's shown code the same on every run.
        DialogBindSystem::setCodeSource([] { return 42; });
    }

private:
    QMap<QString, Action> actions() const override { return ::actions(); }
    void prepare(SoapTestServer &server) override;
};

void tst_NumCheckServiceActions::prepare(SoapTestServer &server)
{
    // Both the number-check service and the account service are pointed at this server.
    NumCheckService::pointAt(server);
    QVERIFY(AccountServiceTest::pointAt(server));
    server.answerReturn("GetDealInfo", QStringLiteral(R"({"rtnCode":1,"rsCount":0})"));
    server.answerReturn("GetFinishedInfo", QStringLiteral(R"({"rtnCode":1,"rsCount":0})"));
    // An empty keep list removes all finished batches of the user, and FILE_UPLOAD is emptied, so
    // rows start without earlier batches or uploads.
    QCOMPARE(KOVDataBase::deleteBzjcFinishExceptSrvIDs(ClientId, UserCode, {}), 0);
    QVERIFY(SqlTest::exec("delete from user.FILE_UPLOAD"));
    // Ordinary answers for the calls an upload pass makes besides the one a row answers with
    // hostile data.
    server.answerReturn("ChkUserFeeStatus", R"({"rtnCode":1,"rtnMemo":"ok"})");
    server.answerReturn("PackTran", R"({"rtnCode":1})");
    server.answerReturn("PackMerge", R"({"rtnCode":1,"fileHash":"FH-9"})");
}

KOV_WIDGET_TEST_MAIN(tst_NumCheckServiceActions)
#include "tst_NumCheckServiceActions.moc"
