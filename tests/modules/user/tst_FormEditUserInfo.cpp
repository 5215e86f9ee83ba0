/*
 * Exercises the form for editing a signed-in user's profile against a fresh SOAP test server per
 * test. setUserHash calls GetHvUserInfo with the hash and fills the seven line edits from the
 * reply's userInfo, and an empty hash clears them. The edit button checks the QQ and email before
 * sending anything. When they pass, it sends EditUserInfo with the fields joined by commas plus
 * the hash, and shows a box chosen by the reply's rtnCode. With no hash set, both buttons only
 * show the not-signed-in box.
 */
#include <user/FormEditUserInfo.h>

#include "UserTestHelpers.h"

#include <DialogAnswerer.h>
#include <WidgetTest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <memory>

using namespace UserTest;

namespace {
// A successful profile reply; the keys in userInfo are the ones the form reads.
const QString ProfileReply = QStringLiteral(
    "{\"rtnCode\":1,\"rtnMemo\":\"\",\"userInfo\":{\"username\":\"name\",\"companyname\":\"corp\","
    "\"qq\":\"12345\",\"wangwang\":\"ww\",\"email\":\"a@b.cn\",\"phone\":\"138\",\"city\":\"杭州\"}}");
} // namespace

class tst_FormEditUserInfo : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void hashLoadsTheProfile();
    void failedRefreshKeepsTheEdits();
    void invalidQqOrEmailSendsNothing_data();
    void invalidQqOrEmailSendsNothing();
    void editReplies_data();
    void editReplies();
    void signedOutRefuses();

private:
    std::unique_ptr<DbTestFixture> m_database;
    std::unique_ptr<SoapTestServer> m_server;
};

void tst_FormEditUserInfo::initTestCase()
{
    m_database = std::make_unique<DbTestFixture>();
    QVERIFY(m_database->isOpen());
}

void tst_FormEditUserInfo::init()
{
    m_server = std::make_unique<SoapTestServer>();
    QVERIFY(pointServiceAt(*m_server));
}

void tst_FormEditUserInfo::cleanup()
{
    m_server.reset();
}

void tst_FormEditUserInfo::hashLoadsTheProfile()
{
    m_server->answerReturn(QStringLiteral("GetHvUserInfo"), ProfileReply);
    FormEditUserInfo form;
    // The form has a fixed height of 240.
    QCOMPARE(form.minimumHeight(), 240);
    QCOMPARE(form.maximumHeight(), 240);
    form.setUserHash(QStringLiteral("h1"));
    // The hash is the only value sent with GetHvUserInfo.
    QCOMPARE(values(sent(*m_server, QStringLiteral("GetHvUserInfo")).value(0)), QStringList{"h1"});
    // Each expected value pairs with the edit at the same index, which is not the key order of the
    // reply.
    const QStringList expected{"name", "138", "a@b.cn", "杭州", "ww", "12345", "corp"};
    const char *edits[] = {"lineEditName", "lineEditPhone", "lineEditEmail", "lineEditCity",
                           "lineEditWW", "lineEditQQ", "lineEditCorp"};
    for (int i = 0; i < 7; ++i)
        QCOMPARE(child<QLineEdit>(&form, edits[i])->text(), expected.at(i));
    QVERIFY(child<QPushButton>(&form, "pushButtonRefresh")->isEnabled());

    // An empty hash clears every edit.
    form.setUserHash(QString());
    for (const char *edit : edits)
        QVERIFY(child<QLineEdit>(&form, edit)->text().isEmpty());
}

void tst_FormEditUserInfo::failedRefreshKeepsTheEdits()
{
    // A refused load shows no box, keeps what is typed and leaves the edit button enabled.
    m_server->answerReturn(QStringLiteral("GetHvUserInfo"), QStringLiteral("{\"rtnCode\":0,\"rtnMemo\":\"no\"}"));
    FormEditUserInfo form;
    child<QLineEdit>(&form, "lineEditName")->setText(QStringLiteral("kept"));
    DialogAnswerer answerer;
    form.setUserHash(QStringLiteral("h1"));
    QCOMPARE(answerer.answered(), 0);
    QCOMPARE(child<QLineEdit>(&form, "lineEditName")->text(), QString("kept"));
    QVERIFY(child<QPushButton>(&form, "pushButtonEdit")->isEnabled());
}

void tst_FormEditUserInfo::invalidQqOrEmailSendsNothing_data()
{
    QTest::addColumn<QString>("qq");
    QTest::addColumn<QString>("email");
    // An empty QQ, an empty email and an email without a dot are each refused locally, with a box
    // and no request.
    QTest::newRow("empty qq") << "" << "a@b.cn";
    QTest::newRow("empty email") << "12345" << "";
    QTest::newRow("email without dot") << "12345" << "a@b";
}

void tst_FormEditUserInfo::invalidQqOrEmailSendsNothing()
{
    QFETCH(QString, qq);
    QFETCH(QString, email);
    // A refused load leaves the edits as the test sets them.
    m_server->answerReturn(QStringLiteral("GetHvUserInfo"), QStringLiteral("{\"rtnCode\":0}"));
    FormEditUserInfo form;
    form.setUserHash(QStringLiteral("h1"));
    child<QLineEdit>(&form, "lineEditQQ")->setText(qq);
    child<QLineEdit>(&form, "lineEditEmail")->setText(email);
    DialogAnswerer answerer;
    child<QPushButton>(&form, "pushButtonEdit")->click();
    QCOMPARE(answerer.seenTitles(), QStringList{"Halvane"});
    QCOMPARE(answerer.seenTexts(), QStringList{"邮箱或QQ不合法！"});
    QCOMPARE(sent(*m_server, QStringLiteral("EditUserInfo")).size(), 0);
}

void tst_FormEditUserInfo::editReplies_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("message");
    // rtnCode 0 shows the server's memo, -1 the session-timeout text and 1 a fixed success text
    // that ignores the memo. An unreachable server gives error code -10000.
    QTest::newRow("0") << "{\"rtnCode\":0,\"rtnMemo\":\"资料不完整\"}" << "资料不完整";
    QTest::newRow("-1") << "{\"rtnCode\":-1,\"rtnMemo\":\"x\"}" << "用户登录超时，请重新登录！";
    QTest::newRow("1") << "{\"rtnCode\":1,\"rtnMemo\":\"x\"}" << "用户信息修改成功！";
    QTest::newRow("stopped server") << "stopped" << "未知错误！错误代码-10000";
}

void tst_FormEditUserInfo::editReplies()
{
    QFETCH(QString, answer);
    QFETCH(QString, message);
    m_server->answerReturn(QStringLiteral("GetHvUserInfo"), QStringLiteral("{\"rtnCode\":0}"));
    m_server->answerReturn(QStringLiteral("EditUserInfo"), answer);
    FormEditUserInfo form;
    form.setUserHash(QStringLiteral("h1"));
    // The request joins the fields in this order (name, corp, qq, ww, email, phone, city) and
    // appends END.
    const QStringList typed{"name", "corp", "12345", "ww", "a@b.cn", "138", "a%5b"};
    const char *edits[] = {"lineEditName", "lineEditCorp", "lineEditQQ", "lineEditWW",
                           "lineEditEmail", "lineEditPhone", "lineEditCity"};
    for (int i = 0; i < 7; ++i)
        child<QLineEdit>(&form, edits[i])->setText(typed.at(i));
    // Dropping the server after the load makes the edit call fail; m_server stays null for the
    // rest of this row, so the request check below is skipped.
    if (answer == QLatin1String("stopped"))
        m_server.reset();

    DialogAnswerer answerer;
    child<QPushButton>(&form, "pushButtonEdit")->click();
    QCOMPARE(answerer.seenTitles(), QStringList{"Halvane"});
    QCOMPARE(answerer.seenTexts(), QStringList{message});
    if (m_server) {
        const auto edit = sent(*m_server, QStringLiteral("EditUserInfo"));
        QCOMPARE(edit.size(), 1);
        QCOMPARE(values(edit.first()), (QStringList{"name,corp,12345,ww,a@b.cn,138,a%5b,END", "h1"}));
    }
    // The city text, "%" included, survives every kind of reply.
    QCOMPARE(child<QLineEdit>(&form, "lineEditCity")->text(), QString("a%5b"));
}

void tst_FormEditUserInfo::signedOutRefuses()
{
    // No setUserHash call, so the form counts as signed out: both buttons show the not-signed-in
    // text and send nothing.
    FormEditUserInfo form;
    DialogAnswerer answerer;
    child<QPushButton>(&form, "pushButtonRefresh")->click();
    child<QPushButton>(&form, "pushButtonEdit")->click();
    QCOMPARE(answerer.seenTexts(), (QStringList{"您现在还未登录，请登录后再操作！", "您现在还未登录，请登录后再操作！"}));
    QCOMPARE(m_server->requests().size(), 0);
}

KOV_WIDGET_TEST_MAIN(tst_FormEditUserInfo)
#include "tst_FormEditUserInfo.moc"
