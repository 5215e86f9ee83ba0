/*
 * Tests the provider binding dialog. openDialog gives each test a shown dialog set up with system
 * code "1" and hash "h1", and a fresh server per test. Binding compares the typed code with the
 * four-digit labelCode as text, then sends the system code, the user, the GbkMd5 hex of the
 * password and the hash. Opening an account sends the system code, the hash and the client
 * version, with no code check. A success hides the dialog and makes serviceIsOpen true. A refusal
 * or fault shows a message and leaves the dialog, its fields and the bind button in place.
 */
#include <user/DialogBindSystem.h>

#include "UserTestHelpers.h"

#include <DialogAnswerer.h>
#include <Screenshot.h>
#include <WidgetTest.h>

#include <base/GbkMd5.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QtTest>

#include <memory>

using namespace UserTest;

class tst_DialogBindSystem : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void opensOnTheAccountTab();
    void codeIsComparedAsText();
    void rightCodeBinds();
    void refusedBindKeepsTheFields_data();
    void refusedBindKeepsTheFields();
    void openingNeedsNoCode();

private:
    std::unique_ptr<DialogBindSystem> openDialog();

    std::unique_ptr<DbTestFixture> m_database;
    std::unique_ptr<SoapTestServer> m_server;
};

void tst_DialogBindSystem::initTestCase()
{
    m_database = std::make_unique<DbTestFixture>();
    QVERIFY(m_database->isOpen());
}

void tst_DialogBindSystem::init()
{
    m_server = std::make_unique<SoapTestServer>();
    QVERIFY(pointServiceAt(*m_server));
}

void tst_DialogBindSystem::cleanup()
{
    m_server.reset();
}

std::unique_ptr<DialogBindSystem> tst_DialogBindSystem::openDialog()
{
    // setSysRegInfo runs before show. The dialog is returned in a unique_ptr, so it is destroyed
    // at the end of the calling test.
    auto dialog = std::make_unique<DialogBindSystem>();
    dialog->setSysRegInfo(QStringLiteral("1"), QStringLiteral("h1"));
    dialog->show();
    return dialog;
}

void tst_DialogBindSystem::opensOnTheAccountTab()
{
    auto dialog = openDialog();
    // The dialog opens on tab 1 with the button box hidden.
    QCOMPARE(child<QTabWidget>(dialog.get(), "tabWidget")->currentIndex(), 1);
    QVERIFY(!child<QWidget>(dialog.get(), "buttonBox")->isVisible());
    // The code is exactly four digits, for example 0042, with leading zeros kept.
    QVERIFY(QRegularExpression("^\\d{4}$").match(child<QLabel>(dialog.get(), "labelCode")->text()).hasMatch());
    QVERIFY(!dialog->serviceIsOpen());
    child<QLineEdit>(dialog.get(), "lineEditUserID")->setText(QStringLiteral("t-user"));
    child<QLineEdit>(dialog.get(), "lineEditUserPwd")->setText(QStringLiteral("pw"));
    Screenshot::save(dialog.get(), QStringLiteral("KOVUser"));
}

void tst_DialogBindSystem::codeIsComparedAsText()
{
    auto dialog = openDialog();
    auto *code = child<QLabel>(dialog.get(), "labelCode");
    // "0042" and "42" are the same number but different text. Rejecting them proves the comparison
    // is textual: a message appears, no request is sent and the service stays closed.
    code->setText(QStringLiteral("0042"));
    child<QLineEdit>(dialog.get(), "lineEditValidateCode")->setText(QStringLiteral("42"));
    DialogAnswerer answerer;
    child<QPushButton>(dialog.get(), "pushButtonBindService")->click();
    QCOMPARE(answerer.seenTitles(), QStringList{"提示"});
    QCOMPARE(answerer.seenTexts(), QStringList{"验证码不正确!"});
    // A new code: "0042" again only by a one-in-9999 chance.
    QVERIFY(code->text() != QLatin1String("0042"));
    QCOMPARE(m_server->requests().size(), 0);
    QVERIFY(!dialog->serviceIsOpen());
}

void tst_DialogBindSystem::rightCodeBinds()
{
    // The reply is registered before the dialog opens, so the click meets it.
    m_server->answerReturn(QStringLiteral("BindSysAccount"), QStringLiteral("{\"rtnCode\":1,\"rtnMemo\":\"ok\"}"));
    auto dialog = openDialog();
    child<QLineEdit>(dialog.get(), "lineEditUserID")->setText(QStringLiteral("t-user"));
    child<QLineEdit>(dialog.get(), "lineEditUserPwd")->setText(QStringLiteral("123456"));
    child<QLineEdit>(dialog.get(), "lineEditValidateCode")->setText(child<QLabel>(dialog.get(), "labelCode")->text());
    DialogAnswerer answerer;
    child<QPushButton>(dialog.get(), "pushButtonBindService")->click();
    const auto binds = sent(*m_server, QStringLiteral("BindSysAccount"));
    QCOMPARE(binds.size(), 1);
    // The expected argument order is system code, user id, the GbkMd5 hex of 123456, and then the
    // hash.
    QCOMPARE(values(binds.first()), (QStringList{"1", "t-user", GbkMd5::hex("123456"), "h1"}));
    QCOMPARE(answerer.seenTitles(), QStringList{"Halvane"});
    QCOMPARE(answerer.seenTexts(), QStringList{"恭喜，服务绑定成功!"});
    QVERIFY(!dialog->isVisible());
    QVERIFY(dialog->serviceIsOpen());
}

void tst_DialogBindSystem::refusedBindKeepsTheFields_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("message");
    // A refusal shows the server's rtnMemo. A fault shows the fixed network-failure text instead.
    QTest::newRow("refused") << "{\"rtnCode\":0,\"rtnMemo\":\"账号或密码错误\"}" << "账号或密码错误";
    QTest::newRow("no reply") << "fault" << "网络连接失败！";
}

void tst_DialogBindSystem::refusedBindKeepsTheFields()
{
    QFETCH(QString, answer);
    QFETCH(QString, message);
    // The "fault" row makes the server answer with a SOAP fault, code Server. Any other row
    // returns its text as the reply.
    if (answer == QLatin1String("fault"))
        m_server->answerFault(QStringLiteral("BindSysAccount"), QStringLiteral("Server"), QStringLiteral("x"));
    else
        m_server->answerReturn(QStringLiteral("BindSysAccount"), answer);
    auto dialog = openDialog();
    auto *code = child<QLabel>(dialog.get(), "labelCode");
    auto *typed = child<QLineEdit>(dialog.get(), "lineEditValidateCode");
    // The password is left empty. The refused row's message comes from the server's reply, so an
    // empty password does not stop the call.
    child<QLineEdit>(dialog.get(), "lineEditUserID")->setText(QStringLiteral("t-user"));
    typed->setText(code->text());
    DialogAnswerer answerer;
    child<QPushButton>(dialog.get(), "pushButtonBindService")->click();
    QCOMPARE(answerer.seenTexts(), QStringList{message});
    QVERIFY(dialog->isVisible());
    QVERIFY(!dialog->serviceIsOpen());
    QCOMPARE(child<QLineEdit>(dialog.get(), "lineEditUserID")->text(), QString("t-user"));
    // Only the length is checked: the field still holds a four-digit code. The user id stays as
    // typed, and the bind button is enabled again.
    QCOMPARE(typed->text().size(), 4);
    QVERIFY(child<QPushButton>(dialog.get(), "pushButtonBindService")->isEnabled());
}

void tst_DialogBindSystem::openingNeedsNoCode()
{
    // This success reply also carries a userid and a usercode.
    m_server->answerReturn(QStringLiteral("RegSysAccount"),
                           QStringLiteral("{\"rtnCode\":1,\"rtnMemo\":\"ok\",\"userid\":\"9\",\"usercode\":\"n\"}"));
    auto dialog = openDialog();
    const QString code = child<QLabel>(dialog.get(), "labelCode")->text();
    DialogAnswerer answerer;
    child<QPushButton>(dialog.get(), "pushButtonRegService")->click();
    const auto opens = sent(*m_server, QStringLiteral("RegSysAccount"));
    QCOMPARE(opens.size(), 1);
    // Opening sends three values: the system code, the hash and the client version string. No
    // user, password or code is included.
    QCOMPARE(values(opens.first()), (QStringList{"1", "h1", "hv-7.8.6"}));
    QCOMPARE(answerer.seenTexts(), QStringList{"恭喜，服务开通成功！"});
    // Opening leaves the shown code untouched, because no code was used.
    QCOMPARE(child<QLabel>(dialog.get(), "labelCode")->text(), code);
    QVERIFY(dialog->serviceIsOpen());
    QVERIFY(!dialog->isVisible());
}

KOV_WIDGET_TEST_MAIN(tst_DialogBindSystem)
#include "tst_DialogBindSystem.moc"
