/*
 * Tests the password-change dialog against a fresh SOAP server per test. The buttonsAndSize test
 * checks the fixed 360 by 170 size and the two button labels. The outcomes rows fill the old, new
 * and repeated fields and click the Ok button. The rows whose answer is empty must fail local
 * checks and send nothing. Each other row sends one ChgUserPwd call with the GbkMd5 hex of the old
 * and new passwords and the hash, and then expects one message under the same title. Only a
 * success closes the dialog and clears the fields.
 */
#include <user/DialogChangePass.h>

#include "UserTestHelpers.h"

#include <DialogAnswerer.h>
#include <Screenshot.h>
#include <WidgetTest.h>

#include <base/GbkMd5.h>

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <memory>

using namespace UserTest;

class tst_DialogChangePass : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void buttonsAndSize();
    void outcomes_data();
    void outcomes();

private:
    std::unique_ptr<DbTestFixture> m_database;
    std::unique_ptr<SoapTestServer> m_server;
};

void tst_DialogChangePass::initTestCase()
{
    m_database = std::make_unique<DbTestFixture>();
    QVERIFY(m_database->isOpen());
}

void tst_DialogChangePass::init()
{
    m_server = std::make_unique<SoapTestServer>();
    QVERIFY(pointServiceAt(*m_server));
}

void tst_DialogChangePass::cleanup()
{
    m_server.reset();
}

void tst_DialogChangePass::buttonsAndSize()
{
    DialogChangePass dialog;
    dialog.show();
    QCOMPARE(dialog.size(), QSize(360, 170));
    auto *box = child<QDialogButtonBox>(&dialog, "buttonBox");
    QCOMPARE(box->button(QDialogButtonBox::Ok)->text(), QString("更改"));
    QCOMPARE(box->button(QDialogButtonBox::Cancel)->text(), QString("关闭"));
    child<QLineEdit>(&dialog, "oldPassEdit")->setText(QStringLiteral("old"));
    child<QLineEdit>(&dialog, "newPassEdit")->setText(QStringLiteral("new1"));
    child<QLineEdit>(&dialog, "newPass2Edit")->setText(QStringLiteral("new1"));
    Screenshot::save(&dialog, QStringLiteral("KOVUser"));
}

void tst_DialogChangePass::outcomes_data()
{
    QTest::addColumn<QStringList>("fields"); // old, new, new again
    QTest::addColumn<QString>("answer");     // "" no request expected, "fault", or a return text
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("closed");

    // The mismatch check comes before the empty check. Old empty with "a" against "b" gives the
    // mismatch text, and only all three empty gives the empty text.
    QTest::newRow("differing, old empty") << QStringList{"", "a", "b"} << "" << "两次输入的密码不一致！" << false;
    QTest::newRow("all empty") << QStringList{"", "", ""} << "" << "密码不能为空！" << false;
    // rtnCode 1 closes the dialog. rtnCode -1 gives the timeout text, rtnCode 0 shows rtnMemo,
    // text that is not JSON gives the format message, and a fault gives the network text.
    QTest::newRow("changed") << QStringList{"old", "n", "n"} << "{\"rtnCode\":1,\"rtnMemo\":\"ok\"}"
                             << "密码修改成功！" << true;
    QTest::newRow("expired") << QStringList{"old", "n", "n"} << "{\"rtnCode\":-1,\"rtnMemo\":\"x\"}"
                             << "登录超时，请重新登录！" << false;
    QTest::newRow("refused") << QStringList{"old", "n", "n"} << "{\"rtnCode\":0,\"rtnMemo\":\"旧密码错误\"}"
                             << "旧密码错误" << false;
    QTest::newRow("unreadable") << QStringList{"old", "n", "n"} << "not json"
                                << "参数无效或非法的数据格式" << false;
    QTest::newRow("no reply") << QStringList{"old", "n", "n"} << "fault" << "网络连接失败！" << false;
}

void tst_DialogChangePass::outcomes()
{
    QFETCH(QStringList, fields);
    QFETCH(QString, answer);
    QFETCH(QString, message);
    QFETCH(bool, closed);
    // An empty answer registers no reply at all, because those rows must never reach the server.
    if (answer == QLatin1String("fault"))
        m_server->answerFault(QStringLiteral("ChgUserPwd"), QStringLiteral("Server"), QStringLiteral("x"));
    else if (!answer.isEmpty())
        m_server->answerReturn(QStringLiteral("ChgUserPwd"), answer);

    DialogChangePass dialog;
    dialog.setUserHash(QStringLiteral("h1"));
    dialog.show();
    auto *oldEdit = child<QLineEdit>(&dialog, "oldPassEdit");
    auto *newEdit = child<QLineEdit>(&dialog, "newPassEdit");
    auto *againEdit = child<QLineEdit>(&dialog, "newPass2Edit");
    oldEdit->setText(fields.at(0));
    newEdit->setText(fields.at(1));
    againEdit->setText(fields.at(2));
    DialogAnswerer answerer;
    child<QDialogButtonBox>(&dialog, "buttonBox")->button(QDialogButtonBox::Ok)->click();

    QCOMPARE(answerer.seenTitles(), QStringList{"结果"});
    QCOMPARE(answerer.seenTexts(), QStringList{message});
    QCOMPARE(dialog.isVisible(), !closed);
    const auto sentRequests = sent(*m_server, QStringLiteral("ChgUserPwd"));
    // The count is 0 for the two local-check rows and 1 for every row that reaches the server.
    QCOMPARE(sentRequests.size(), answer.isEmpty() ? 0 : 1);
    if (!answer.isEmpty())
        QCOMPARE(values(sentRequests.first()),
                 (QStringList{GbkMd5::hex("old"), GbkMd5::hex("n"), "h1"}));
    // Only a success clears the fields.
    QCOMPARE(oldEdit->text(), closed ? QString() : fields.at(0));
    QCOMPARE(againEdit->text(), closed ? QString() : fields.at(2));
    // The button box ends up enabled whatever the outcome, so the user can try again.
    QVERIFY(child<QDialogButtonBox>(&dialog, "buttonBox")->isEnabled());
}

KOV_WIDGET_TEST_MAIN(tst_DialogChangePass)
#include "tst_DialogChangePass.moc"
