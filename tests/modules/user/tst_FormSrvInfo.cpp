/*
 * Tests of FormSrvInfo, a form that lists a user's services when a user hash is set and offers a
 * button per row to open or bind a service. init registers ThreeServices as the GetUserSSO answer
 * for every test, and loadedForm returns a shown form whose table is filled by the time
 * setUserHash returns. ModalDriver answers the confirmation boxes and the DialogBindSystem in the
 * order its press and then calls were queued. The tests then check the requests the server
 * recorded and the account signals the form emits.
 */
#include <user/DialogBindSystem.h>
#include <user/FormSrvInfo.h>

#include "ModalDriver.h"
#include "UserTestHelpers.h"

#include <WidgetTest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QtTest>

#include <memory>

using namespace UserTest;

namespace {

// Three services, sysCode 1 to 3, with status "1", "0" and "" (shown as 正常, 禁用 and 未开通) and
// balances 10, 20 and 30.
const QString ThreeServices = QStringLiteral(
    "{\"rtnCode\":1,\"rtnMemo\":\"\",\"rsCount\":3,"
    "\"r1\":{\"serialnum\":\"1\",\"userID\":\"7\",\"sysCode\":\"1\",\"userCode\":\"abc\","
    "\"userMoney\":\"10\",\"userGiftMoney\":\"1\",\"status\":\"1\",\"starttime\":\"s1\",\"endtime\":\"e1\"},"
    "\"r2\":{\"serialnum\":\"2\",\"userID\":\"7\",\"sysCode\":\"2\",\"userCode\":\"abc\","
    "\"userMoney\":\"20\",\"userGiftMoney\":\"2\",\"status\":\"0\",\"starttime\":\"s2\",\"endtime\":\"e2\"},"
    "\"r3\":{\"serialnum\":\"3\",\"userID\":\"7\",\"sysCode\":\"3\",\"userCode\":\"abc\","
    "\"userMoney\":\"30\",\"userGiftMoney\":\"3\",\"status\":\"\",\"starttime\":\"s3\",\"endtime\":\"e3\"}}");

// The same services with the first provider not yet open.
QString servicesWithFirstClosed()
{
    // The copy is edited, so ThreeServices stays unchanged for other tests.
    QString text = ThreeServices;
    // Only r1 has status "1", so only service 1 becomes not yet open.
    return text.replace(QStringLiteral("\"status\":\"1\""), QStringLiteral("\"status\":\"\""));
}

QTableWidget *table(QWidget *form)
{
    return child<QTableWidget>(form, "tableWidgetSrvInfo");
}

int rowOf(QTableWidget *services, const QString &sysCode)
{
    // Rows are matched by the sysCode kept in the UserRole data of column 0, so lookups still work
    // after sorting; rows without an item are skipped, and -1 means no match.
    for (int row = 0; row < services->rowCount(); ++row) {
        if (services->item(row, 0) && services->item(row, 0)->data(Qt::UserRole).toString() == sysCode)
            return row;
    }
    return -1;
}

QPushButton *buttonOf(QTableWidget *services, const QString &sysCode)
{
    // Column 6 holds each row's action button as a cell widget.
    return qobject_cast<QPushButton *>(services->cellWidget(rowOf(services, sysCode), 6));
}

// Fills the binding dialog with the code it shows and presses "绑定服务" once the driver is free.
void bindWithTheShownCode(QWidget *dialog)
{
    QVERIFY(qobject_cast<DialogBindSystem *>(dialog));
    child<QLineEdit>(dialog, "lineEditUserID")->setText(QStringLiteral("t-user"));
    child<QLineEdit>(dialog, "lineEditUserPwd")->setText(QStringLiteral("pw"));
    // The validation code is copied from the code the dialog itself shows, so the dialog's own
    // check passes.
    child<QLineEdit>(dialog, "lineEditValidateCode")->setText(child<QLabel>(dialog, "labelCode")->text());
    QTimer::singleShot(0, child<QPushButton>(dialog, "pushButtonBindService"), &QPushButton::click);
}

} // namespace

class tst_FormSrvInfo : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void rowsShowServicesAndButtons();
    void listingFailuresKeepTheTable_data();
    void listingFailuresKeepTheTable();
    void rowButtonActsOnItsOwnRecordAfterResorting();
    void bindingEmitsTheProviderAccount();
    void declinedOrCancelledBindingSendsNothing_data();
    void declinedOrCancelledBindingSendsNothing();

private:
    std::unique_ptr<FormSrvInfo> loadedForm();

    std::unique_ptr<DbTestFixture> m_database;
    std::unique_ptr<SoapTestServer> m_server;
};

void tst_FormSrvInfo::initTestCase()
{
    m_database = std::make_unique<DbTestFixture>();
    QVERIFY(m_database->isOpen());
    // The type is registered so that QSignalSpy can store the QMap argument of the account
    // signals.
    qRegisterMetaType<QMap<QString, QString>>("QMap<QString,QString>");
}

void tst_FormSrvInfo::init()
{
    m_server = std::make_unique<SoapTestServer>();
    QVERIFY(pointServiceAt(*m_server));
    // Tests that need a different listing register it before calling loadedForm.
    m_server->answerReturn(QStringLiteral("GetUserSSO"), ThreeServices);
}

void tst_FormSrvInfo::cleanup()
{
    m_server.reset();
}

std::unique_ptr<FormSrvInfo> tst_FormSrvInfo::loadedForm()
{
    auto form = std::make_unique<FormSrvInfo>();
    form->resize(700, 300);
    form->show();
    // The hash is set after show, and the listing it starts has finished by the time the call
    // returns, because callers read the table straight away.
    form->setUserHash(QStringLiteral("h1"));
    return form;
}

void tst_FormSrvInfo::rowsShowServicesAndButtons()
{
    auto form = loadedForm();
    QTableWidget *services = table(form.get());
    QVERIFY(services->isEnabled());
    QCOMPARE(services->rowCount(), 3);
    QCOMPARE(services->columnCount(), 7);
    // Each sysCode has its own display name in column 0: 1 is "Tessaly空号检测", 2 is "Dunmere空号检测"
    // and 3 is "帮我选号码".
    QCOMPARE(services->item(rowOf(services, "1"), 0)->text(), QString("Tessaly空号检测"));
    QCOMPARE(services->item(rowOf(services, "2"), 0)->text(), QString("Dunmere空号检测"));
    QCOMPARE(services->item(rowOf(services, "3"), 0)->text(), QString("帮我选号码"));
    QCOMPARE(services->item(rowOf(services, "1"), 5)->text(), QString("正常"));
    QCOMPARE(services->item(rowOf(services, "2"), 5)->text(), QString("禁用"));
    QCOMPARE(services->item(rowOf(services, "3"), 5)->text(), QString("未开通"));
    // The balance cell keeps the raw value "20" in UserRole.
    QCOMPARE(services->item(rowOf(services, "2"), 1)->data(Qt::UserRole).toString(), QString("20"));
    // A service that is already open gets a disabled "服务已开通" button, and a disabled one offers
    // "立即开通".
    QCOMPARE(buttonOf(services, "1")->text(), QString("服务已开通"));
    QVERIFY(!buttonOf(services, "1")->isEnabled());
    QCOMPARE(buttonOf(services, "2")->text(), QString("立即开通"));
    QVERIFY(buttonOf(services, "2")->isEnabled());

    // Clearing the hash disables the table and brings back the "暂无信息" placeholder.
    form->setUserHash(QString());
    QVERIFY(!services->isEnabled());
    QCOMPARE(services->item(1, 3)->text(), QString("暂无信息"));
}

void tst_FormSrvInfo::listingFailuresKeepTheTable_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("message");
    QTest::newRow("no reply") << "fault" << "网络连接失败！";
    QTest::newRow("expired") << "{\"rtnCode\":-1,\"rtnMemo\":\"x\"}" << "登录超时，请重新登录！";
    QTest::newRow("refused") << "{\"rtnCode\":0,\"rtnMemo\":\"x\"}" << "数据获取失败！";
}

void tst_FormSrvInfo::listingFailuresKeepTheTable()
{
    QFETCH(QString, answer);
    QFETCH(QString, message);
    auto form = loadedForm();
    // The first listing has already succeeded, so the failure applies to the second setUserHash
    // call.
    if (answer == QLatin1String("fault"))
        m_server->answerFault(QStringLiteral("GetUserSSO"), QStringLiteral("Server"), QStringLiteral("x"));
    else
        m_server->answerReturn(QStringLiteral("GetUserSSO"), answer);
    ModalDriver driver;
    form->setUserHash(QStringLiteral("h1"));
    // Each failure shows a single "提示" box with its own message and leaves the filled, enabled
    // table of three rows.
    QCOMPARE(driver.titles(), QStringList{"提示"});
    QCOMPARE(driver.texts(), QStringList{message});
    QCOMPARE(table(form.get())->rowCount(), 3);
    QVERIFY(table(form.get())->isEnabled());
}

void tst_FormSrvInfo::rowButtonActsOnItsOwnRecordAfterResorting()
{
    auto form = loadedForm();
    QTableWidget *services = table(form.get());
    // The user sorts by the balance, highest first: the function service moves to the top.
    services->sortByColumn(1, Qt::DescendingOrder);
    QTest::qWait(20);
    QCOMPARE(rowOf(services, "3"), 0);
    m_server->answerReturn(QStringLiteral("HvUserPay"), QStringLiteral("{\"rtnCode\":1,\"rtnMemo\":\"开通成功\"}"));

    ModalDriver driver;
    // Yes answers the confirmation and Ok the notice that reports the result.
    driver.press(QMessageBox::Yes);
    driver.press(QMessageBox::Ok);
    // The listing count is taken before the click, so the re-listing that follows a successful
    // opening can be counted.
    const int listings = sent(*m_server, QStringLiteral("GetUserSSO")).size();
    buttonOf(services, "3")->click();

    const auto pays = sent(*m_server, QStringLiteral("HvUserPay"));
    QCOMPARE(pays.size(), 1);
    // Exactly one pay request is sent, carrying the values "1" and "h1".
    QCOMPARE(values(pays.first()), (QStringList{"1", "h1"}));
    // A successful opening lists the services once more.
    QCOMPARE(sent(*m_server, QStringLiteral("GetUserSSO")).size(), listings + 1);
    QCOMPARE(driver.texts(), (QStringList{"是否继续该操作？", "开通成功"}));
    QCOMPARE(driver.titles(), (QStringList{"确认", "提示"}));
}

void tst_FormSrvInfo::bindingEmitsTheProviderAccount()
{
    // Service 1 is made not yet open, so its button leads to the binding path.
    m_server->answerReturn(QStringLiteral("GetUserSSO"), servicesWithFirstClosed());
    auto form = loadedForm();
    m_server->answerReturn(QStringLiteral("BindSysAccount"), QStringLiteral("{\"rtnCode\":1,\"rtnMemo\":\"ok\"}"));
    m_server->answerReturn(QStringLiteral("GetSysAccount"),
                           QStringLiteral("{\"rtnCode\":1,\"rtnMemo\":\"\",\"userCode\":\"t-user\",\"userPwd\":\"p9\"}"));
    QSignalSpy tessaly(form.get(), &FormSrvInfo::updateTessalyAccount);
    QSignalSpy dunmere(form.get(), &FormSrvInfo::updateDunmereAccount);

    ModalDriver driver;
    driver.press(QMessageBox::Yes);
    // The dialog that follows the Yes is the DialogBindSystem, which bindWithTheShownCode fills
    // and submits.
    driver.then(bindWithTheShownCode);
    driver.press(QMessageBox::Ok);
    buttonOf(table(form.get()), "1")->click();

    QCOMPARE(driver.texts(), (QStringList{"是否继续该操作？", "恭喜，服务绑定成功!"}));
    QCOMPARE(sent(*m_server, QStringLiteral("BindSysAccount")).size(), 1);
    // Two listings: one from loadedForm and one after the binding succeeds.
    QCOMPARE(sent(*m_server, QStringLiteral("GetUserSSO")).size(), 2);
    const auto accounts = sent(*m_server, QStringLiteral("GetSysAccount"));
    QCOMPARE(accounts.size(), 1);
    // After binding, the account is fetched once, with the values "1" and "h1".
    QCOMPARE(values(accounts.first()), (QStringList{"1", "h1"}));
    QCOMPARE(dunmere.size(), 0);
    // Only the Tessaly signal fires for service 1.
    QCOMPARE(tessaly.size(), 1);
    const auto account = tessaly.first().first().value<QMap<QString, QString>>();
    // The map's keys are lower-case ("usercode", "userpwd"), while the reply's fields are userCode
    // and userPwd; QMap returns its keys in sorted order.
    QCOMPARE(account.keys(), (QStringList{"usercode", "userpwd"}));
    QCOMPARE(account.value("usercode"), QString("t-user"));
    QCOMPARE(account.value("userpwd"), QString("p9"));
}

void tst_FormSrvInfo::declinedOrCancelledBindingSendsNothing_data()
{
    QTest::addColumn<bool>("confirm");
    QTest::newRow("No in the question") << false;
    QTest::newRow("binding cancelled") << true;
}

void tst_FormSrvInfo::declinedOrCancelledBindingSendsNothing()
{
    QFETCH(bool, confirm);
    auto form = loadedForm();
    QSignalSpy tessaly(form.get(), &FormSrvInfo::updateTessalyAccount);
    QSignalSpy dunmere(form.get(), &FormSrvInfo::updateDunmereAccount);
    const int before = m_server->requests().size();
    bool bindingShown = false;

    ModalDriver driver;
    // No ends the flow at the question, while Yes leads on to the binding dialog.
    driver.press(confirm ? QMessageBox::Yes : QMessageBox::No);
    driver.then([&bindingShown](QWidget *dialog) {
        bindingShown = qobject_cast<DialogBindSystem *>(dialog) != nullptr;
        // Rejecting the binding dialog cancels the binding.
        qobject_cast<QDialog *>(dialog)->reject();
    });
    buttonOf(table(form.get()), "2")->click();

    // The binding dialog appears only after a Yes.
    QCOMPARE(bindingShown, confirm);
    // Neither path sends any request, whether to bind or to list again.
    QCOMPARE(m_server->requests().size(), before);
    QCOMPARE(tessaly.size() + dunmere.size(), 0);
}

KOV_WIDGET_TEST_MAIN(tst_FormSrvInfo)
#include "tst_FormSrvInfo.moc"
