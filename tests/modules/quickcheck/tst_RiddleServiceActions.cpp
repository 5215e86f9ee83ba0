/*
 * Runs the quick check's dialogs, account strip, sync and upload workers and finished tab against
 * a service that sends refusals and odd replies, through ServiceActionsTest. actions maps each
 * case to the methods it expects, the reply to send, a setup step that builds widgets into the
 * shared Owner and, for downloads, a dialog answerer. The setup steps build their widgets and keep
 * them in the Owner; views and downloads go through the same finishedTab and viewEveryRow helpers.
 * prepare empties both tables and gives every method used a default reply.
 */
#include <database/ShkjDB.h>
#include <quickcheck/AutoSyncData.h>
#include <quickcheck/AutoUploadFile.h>
#include <quickcheck/DialogSubmit.h>
#include <quickcheck/DialogViewFeeDetail.h>
#include <quickcheck/FormShkjDealing.h>
#include <quickcheck/FormShkjFinished.h>
#include <shared/quickcheck/FormAccountInfo.h>

#include "RiddleService.h"

#include <ListShown.h>
#include <ServiceActionsTest.h>
#include <SqlTestHelpers.h>
#include <TestBound.h>
#include <WidgetTest.h>

#include <QFileInfo>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

using HostileService::Action;
using Owner = std::vector<std::unique_ptr<QWidget>>;
using Row = QMap<QString, QString>;

namespace {

// Every row and sign-on uses this user code, which the base test is also given.
const QString UserCode = QStringLiteral("hostile");
const Row Account{{"usercode", UserCode}, {"ssohash", "S-5ec2e7"}};
// A refusal with rtnCode 0, used by several cases as the one reply the service sends.
const QString Refusal = QStringLiteral(R"({"rtnCode":0,"rtnMemo":"m"})");
// One task record whose dealstatus is left as %1; tasks fills it in.
const QString Task = QStringLiteral(
    R"({"uqrycode":"Q","detail":"文件：a.txt","hmzs":"1000","ltf_tj":"实号|未知|实号:300个","ltf_list":"1000,700,300",)"
    R"("forecast_tj":"空号:1|停机:1|关机:1|实号:1|x","forecast_list":"1,1,1,1","inserttime":"2026-12-12 10:00:00",)"
    R"("finishtime":"2026-12-12 10:02:05","dealstatus":"%1","ltfid":"L-1","memo":"m"})");
// A successful quota reply, with daily submit and monthly download figures, for the quota line and
// the account strip.
const QString Quota = QStringLiteral(
    R"({"rtnCode":1,"rtnMemo":"m","shkjDayMaxSubmitHmzs":"500000","shkjDaySubmitHmzs":"1000","monthDownShzs":"1",)"
    R"("monthMaxDownShzs":"9","monthStartTime":"2012-08-01 00:00:00","monthEndTime":"2012-08-31 23:59:59"})");

QString tasks(const QString &dealStatus)
{
    // Wraps one task into a list reply; tasks("2") gives rsCount 1 with a single record of
    // dealstatus "2".
    return QStringLiteral(R"({"rtnCode":1,"rtnMemo":"m","rsCount":1,"rs":[%1]})").arg(Task.arg(dealStatus));
}

FormShkjFinished *finishedTab(Owner &owner)
{
    auto *tab = new FormShkjFinished;
    // The Owner holds the tab, so it stays alive for the run and is deleted with the rest.
    owner.emplace_back(tab);
    tab->setAccountInfo(Account);
    if (!ListShown::refreshed(*tab))
        QTest::qFail("the tab did not show its list", __FILE__, __LINE__);
    // A fixed size and show make the rows lay out, so their buttons exist to be clicked.
    tab->resize(741, 470);
    tab->show();
    return tab;
}

// Opens what every row's view button shows; the dialogs are checked and closed.
void viewEveryRow(FormShkjFinished *tab)
{
    auto *table = tab->findChild<QTableView *>(QStringLiteral("tableWidget"));
    const QAbstractItemModel *rows = table->model();
    for (int row = 0; row < rows->rowCount(); ++row) {
        // Each row's button once the row is in view.
        table->scrollTo(rows->index(row, 8));
        // Rows without a view button are skipped.
        if (auto *view = qobject_cast<QPushButton *>(table->indexWidget(rows->index(row, 8))))
            QTest::mouseClick(view, Qt::LeftButton);
    }
    // Clicks the first row only when the list has rows.
    if (rows->rowCount() > 0)
        tab->on_tableWidget_cellClicked(0, 1);
}

// The service lists its tasks; the tabs show them.
void syncedList(Owner &owner)
{
    AutoSyncData thread;
    thread.setAccountInfo(Account);
    // One sync pass fetches GetShkjInfo and stores the tasks; the wait then lets both tabs read
    // them from the database.
    thread.startPass();
    KOV_WAIT_THREAD(thread);
    auto *dealing = new FormShkjDealing;
    owner.emplace_back(dealing);
    dealing->setAccountInfo(Account);
    // Loads the dealing tab at once instead of waiting for its timer.
    dealing->onDataUpdated();
    dealing->resize(741, 470);
    dealing->show();
    viewEveryRow(finishedTab(owner));
}

// A file goes up; the tab then shows what the service answered.
void upload(Owner &owner)
{
    const QString path = HostileService::smallestUpload();
    // Queues the smallest upload file for the user, so the worker's one pass submits it.
    QCOMPARE(KOVDataBase::addFileUpload("shkj", "", UserCode, QFileInfo(path).fileName(), path, "1", "1", "memo"), 0);
    AutoUploadFile worker;
    worker.setAccountInfo(Account);
    worker.startPass();
    KOV_WAIT_THREAD(worker);
    viewEveryRow(finishedTab(owner));
}

void download(Owner &owner)
{
    // Stores one finished record, ltfid "L-2", that the download is made for.
    QCOMPARE(ShkjDB::updateShkjCheckInfos(SqlTest::rowMap({{{"ltfid", "L-2"}, {"dealstatus", "2"}, {"hmzs", "1"}}}),
                                          UserCode), 0);
    FormShkjFinished *tab = finishedTab(owner);
    const QAbstractItemModel *rows = tab->findChild<QTableView *>(QStringLiteral("tableWidget"))->model();
    for (int row = 0; row < rows->rowCount(); ++row) {
        // Column 0's UserRole holds the ltfid, so the row is found by id whatever the sort.
        if (rows->index(row, 0).data(Qt::UserRole).toString() == QLatin1String("L-2")) {
            // Selecting a cell of the row first makes it the row that the download acts on.
            tab->on_tableWidget_cellClicked(row, 2);
            tab->on_pushButtonDownload_clicked();
            return;
        }
    }
    // Reached only when no row carries L-2.
    QFAIL("The task is not listed.");
}

// Agrees to the download and saves where the test says, in its temporary folder.
void agreeAndSave(DialogAnswerer &answerer)
{
    answerer.pressButton(QDialogButtonBox::Yes);
    HostileService::saveInTheTestFolder(answerer);
}

QMap<QString, Action> actions()
{
    return {
        {"quota line", {{"GetUserSHKJServiceInfo"}, Quota, [](Owner &owner) {
             auto *dialog = new DialogSubmit;
             owner.emplace_back(dialog);
             dialog->setAccountInfo(Account);
             dialog->show();
         }}},
        {"quota line refused", {{"GetUserSHKJServiceInfo"}, Refusal, [](Owner &owner) {
             auto *dialog = new DialogSubmit;
             owner.emplace_back(dialog);
             dialog->setAccountInfo(Account);
             dialog->show();
         }}},
        {"account strip", {{"GetUserSHKJServiceInfo"}, Quota, [](Owner &owner) {
             auto *strip = new quickcheck::FormAccountInfo;
             owner.emplace_back(strip);
             strip->resize(908, 30);
             strip->show();
             strip->setAccountInfo(Account);
         }}},
        {"fee detail", {{"GetUserSHXZServiceInfo"}, Refusal, [](Owner &owner) {
             auto *dialog = new DialogViewFeeDetail;
             owner.emplace_back(dialog);
             dialog->show();
             dialog->setAccountInfo(Account);
         }}},
        {"synced list", {{"GetShkjInfo"}, tasks("2"), syncedList}},
        {"synced running list", {{"GetShkjInfo"}, tasks("0"), syncedList}},
        {"upload refused", {{"SubmitShkjFile"}, Refusal, upload}},
        {"upload with a result detail",
         {{"SubmitShkjFile"},
          QStringLiteral(R"({"rtnCode":1,"rtnMemo":"[2026-12-12 10:00:00] 部分非法\r\n有效1个，无效1个，限制0个\r\n1",)"
                         R"("ltfid":"L-1","insertTime":"2026-12-12 10:00:00"})"),
          upload}},
        {"result check refused", {{"UserServiceVerify"}, Refusal, download, agreeAndSave}},
        {"result download refused", {{"DlShkjResultFile"}, Refusal, download, agreeAndSave}},
        {"result download", {{"DlShkjResultFile"}, QStringLiteral(R"({"rtnCode":1,"fileContent":"UEs="})"), download,
                             agreeAndSave}},
    };
}

} // namespace

// The quick check's tabs, dialogs and strip against a hostile service: whatever a reply holds
// shows as text and is no path, and a reply that is too long or never ends fails within the
// (lowered) deadline.
class tst_RiddleServiceActions : public ServiceActionsTest
{
    Q_OBJECT

public:
    tst_RiddleServiceActions()
        : ServiceActionsTest(UserCode)
    {
    }

private:
    QMap<QString, Action> actions() const override { return ::actions(); }
    void prepare(SoapTestServer &server) override;
};

void tst_RiddleServiceActions::prepare(SoapTestServer &server)
{
    QVERIFY(SqlTest::exec("delete from user.FILE_UPLOAD"));
    QVERIFY(SqlTest::exec("delete from user.SHXZ_SHKJ"));
    QVERIFY(RiddleService::pointAt(server));
    // Defaults for calls a case does not set; a case's own reply is set for the methods it names.
    server.answerReturn("UserServiceVerify", R"({"rtnCode":1,"rtnMemo":"ok"})");
    server.answerReturn("PackTran", R"({"rtnCode":1})");
    server.answerReturn("PackMerge", R"({"rtnCode":1,"fileHash":"FH-4"})");
    // By default the result download is refused with rtnCode -1.
    server.answerReturn("DlShkjResultFile", R"({"rtnCode":-1,"rtnMemo":"m"})");
    // By default the task list is empty.
    server.answerReturn("GetShkjInfo", R"({"rtnCode":1,"rsCount":0})");
}

KOV_WIDGET_TEST_MAIN(tst_RiddleServiceActions)
#include "tst_RiddleServiceActions.moc"
