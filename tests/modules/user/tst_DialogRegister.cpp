/*
 * Exercises the register dialog against a local SOAP test server and a test database. Each test
 * opens a fresh dialog, sets its line edits by object name and then clicks the register button or
 * calls its slots. It then checks the field style sheets, the requests the server recorded and the
 * message boxes that DialogAnswerer caught. initTestCase opens the database once and stores the
 * app hash. init gives every test a new server that the service points at, and cleanup drops it,
 * so queued answers and recorded requests never carry from one test to the next.
 */
#include <user/DialogRegister.h>

#include "UserTestHelpers.h"

#include <DialogAnswerer.h>
#include <Screenshot.h>
#include <TestBound.h>
#include <WidgetTest.h>

#include <base/GbkMd5.h>
#include <database/KOVDataBase.h>

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <memory>

using namespace UserTest;

namespace {
// The dialog's marks for a judged field. They are compared as whole strings, so any change to the
// style text in the dialog must be copied here.
const QString RightStyle = QStringLiteral("background:url(:/right.png) no-repeat;background-position:center right;");
const QString WrongStyle = QStringLiteral("background:url(:/wrong.png) no-repeat;background-position:center right;");
} // namespace

class tst_DialogRegister : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void userCodePattern_data();
    void userCodePattern();
    void qqProposesTheEmail();
    void leavingAFieldMarksIt();
    void validFormSendsTheRegistration();
    void refusedSilently_data();
    void refusedSilently();
    void failuresShowTheirBox_data();
    void failuresShowTheirBox();

private:
    std::unique_ptr<DialogRegister> openDialog();
    void fill(DialogRegister *dialog, const QString &userCode);

    std::unique_ptr<DbTestFixture> m_database;
    std::unique_ptr<SoapTestServer> m_server;
};

void tst_DialogRegister::initTestCase()
{
    m_database = std::make_unique<DbTestFixture>();
    QVERIFY(m_database->isOpen());
    // Stored before any test runs, because the registration request carries this hash as one of
    // its values.
    QVERIFY(KOVDataBase::updateAppHash(QString::fromLatin1(AppHash)));
}

void tst_DialogRegister::init()
{
    m_server = std::make_unique<SoapTestServer>();
    QVERIFY(pointServiceAt(*m_server));
}

void tst_DialogRegister::cleanup()
{
    m_server.reset();
}

std::unique_ptr<DialogRegister> tst_DialogRegister::openDialog()
{
    // Every test gets its own dialog, so no marks, captcha or typed text leak between tests; the
    // wait uses whatever time TestBound has left.
    auto dialog = std::make_unique<DialogRegister>();
    dialog->show();
    if (!QTest::qWaitForWindowExposed(dialog.get(), TestBound::remainingMs()))
        QTest::qFail("the dialog was not shown", __FILE__, __LINE__);
    return dialog;
}

void tst_DialogRegister::fill(DialogRegister *dialog, const QString &userCode)
{
    child<QLineEdit>(dialog, "lineEditUserID")->setText(userCode);
    child<QLineEdit>(dialog, "lineEditUserPwd")->setText(QStringLiteral("secret12"));
    child<QLineEdit>(dialog, "lineEditUserPwd2")->setText(QStringLiteral("secret12"));
    QTest::keyClicks(child<QLineEdit>(dialog, "lineEditQQ"), QStringLiteral("12345"));
    // Copies the captcha text the label shows, so the code check passes.
    child<QLineEdit>(dialog, "lineEditValidateCode")->setText(captcha(dialog)->text());
}

void tst_DialogRegister::userCodePattern_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("acceptable");
    // Accepted codes start with a letter and hold 6 to 20 characters, underscore allowed; "a" plus
    // 19 digits is 20 and passes, "a" plus 20 digits is 21 and fails.
    QTest::newRow("six with underscore") << "abc_12" << true;
    QTest::newRow("twenty") << "a1234567890123456789" << true;
    QTest::newRow("five") << "abc12" << false;
    QTest::newRow("leading digit") << "1abcdef" << false;
    QTest::newRow("twenty-one") << "a12345678901234567890" << false;
}

void tst_DialogRegister::userCodePattern()
{
    QFETCH(QString, code);
    QFETCH(bool, acceptable);
    auto dialog = openDialog();
    auto *field = child<QLineEdit>(dialog.get(), "lineEditUserID");
    field->setText(code);
    QCOMPARE(field->hasAcceptableInput(), acceptable);
    // Calls the lost-focus slot directly, then checks that the mark it sets agrees with the
    // validator's verdict on the same text.
    dialog->on_lineEditUserID_lostFocus();
    QCOMPARE(field->styleSheet(), acceptable ? RightStyle : WrongStyle);
}

void tst_DialogRegister::qqProposesTheEmail()
{
    auto dialog = openDialog();
    auto *email = child<QLineEdit>(dialog.get(), "lineEditEmail");
    QTest::keyClicks(child<QLineEdit>(dialog.get(), "lineEditQQ"), QStringLiteral("12345"));
    QCOMPARE(email->text(), QString("12345@qq.com"));
    QVERIFY(email->hasAcceptableInput());
    child<QLineEdit>(dialog.get(), "lineEditQQ")->clear();
    // Clearing the QQ leaves only the suffix, which the email validator refuses.
    QCOMPARE(email->text(), QString("@qq.com"));
    QVERIFY(!email->hasAcceptableInput());
}

void tst_DialogRegister::leavingAFieldMarksIt()
{
    auto dialog = openDialog();
    auto *user = child<QLineEdit>(dialog.get(), "lineEditUserID");
    auto *password = child<QLineEdit>(dialog.get(), "lineEditUserPwd");
    auto *again = child<QLineEdit>(dialog.get(), "lineEditUserPwd2");
    // A field that was never left carries no mark at all.
    QVERIFY(user->styleSheet().isEmpty());

    user->setFocus();
    QTest::keyClicks(user, QStringLiteral("mytest99"));
    again->setFocus(); // user code loses the focus: contains "test"
    QCOMPARE(user->styleSheet(), WrongStyle);
    password->setFocus(); // second password before the first: wrong
    QCOMPARE(again->styleSheet(), WrongStyle);
    QTest::keyClicks(password, QStringLiteral("123456"));
    user->setFocus();
    // Six digits are marked wrong here, and seven digits are marked right below.
    QCOMPARE(password->styleSheet(), WrongStyle);
    password->setText(QStringLiteral("1234567"));
    // Focus goes in and out again so that the lost-focus check runs on the new text.
    password->setFocus();
    user->setFocus();
    QCOMPARE(password->styleSheet(), RightStyle);
    // The validator refuses a 13th character.
    password->setText(QString());
    QTest::keyClicks(password, QStringLiteral("1234567890123"));
    QCOMPARE(password->text(), QString("123456789012"));

    user->setText(QStringLiteral("abc_12"));
    QTest::keyClicks(child<QLineEdit>(dialog.get(), "lineEditQQ"), QStringLiteral("12345"));
    child<QLineEdit>(dialog.get(), "lineEditValidateCode")->setText(QStringLiteral("x"));
    // reg runs on a form with no confirmation password and a captcha of "x"; nothing is asserted,
    // and the screenshot records the marks it leaves.
    dialog->reg();
    Screenshot::save(dialog.get(), QStringLiteral("KOVUser"));
}

void tst_DialogRegister::validFormSendsTheRegistration()
{
    // The answer is queued before the dialog opens, so the first UserReg call gets it.
    m_server->answerReturn(QStringLiteral("UserReg"), QStringLiteral("{\"rtnCode\":1,\"rtnMemo\":\"注册成功\"}"));
    auto dialog = openDialog();
    fill(dialog.get(), QStringLiteral("abc_12"));
    DialogAnswerer answerer;
    QTest::mouseClick(child<QPushButton>(dialog.get(), "pushButtonRegister"), Qt::LeftButton);

    const auto regs = sent(*m_server, QStringLiteral("UserReg"));
    QCOMPARE(regs.size(), 1);
    // GbkMd5::hex over user code, the database's auth code segment and the version string
    // "hv-7.8.6", in that order.
    const QString authCode = GbkMd5::hex(QStringLiteral("abc_12") + KOVDataBase::getAuthCodeSeg()
                                         + QStringLiteral("hv-7.8.6"));
    // Order of the values: user code, hashed password, profile joined as
    // name,corp,qq,ww,email,phone,city,END with empty fields left blank, version, app hash, auth
    // code, "normal".
    QCOMPARE(values(regs.first()),
             (QStringList{"abc_12", GbkMd5::hex("secret12"), ",,12345,,12345@qq.com,,,END",
                          "hv-7.8.6", QString::fromLatin1(AppHash), authCode, "normal"}));
    QCOMPARE(answerer.seenTitles(), QStringList{"Halvane"});
    QCOMPARE(answerer.seenTexts(), QStringList{"注册成功"});
    // On success the dialog hides and the register button is enabled again.
    QVERIFY(!dialog->isVisible());
    QVERIFY(child<QPushButton>(dialog.get(), "pushButtonRegister")->isEnabled());
}

void tst_DialogRegister::refusedSilently_data()
{
    QTest::addColumn<QString>("userCode");
    QTest::addColumn<bool>("wrongCaptcha");
    // User codes holding "test" or "admin" in any letter case are refused without a request, like
    // a wrong captcha.
    QTest::newRow("test in the code") << "TestUser1" << false;
    QTest::newRow("admin in the code") << "Admin1x" << false;
    QTest::newRow("wrong captcha") << "abc_12" << true;
}

void tst_DialogRegister::refusedSilently()
{
    QFETCH(QString, userCode);
    QFETCH(bool, wrongCaptcha);
    m_server->answerReturn(QStringLiteral("UserReg"), QStringLiteral("{\"rtnCode\":1,\"rtnMemo\":\"x\"}"));
    auto dialog = openDialog();
    fill(dialog.get(), userCode);
    XValidateLabel *label = captcha(dialog.get());
    const QString code = label->text();
    auto *typed = child<QLineEdit>(dialog.get(), "lineEditValidateCode");
    if (wrongCaptcha)
        typed->setText(code == QLatin1String("0000") ? QStringLiteral("0001") : QStringLiteral("0000"));
    DialogAnswerer answerer;
    QTest::mouseClick(child<QPushButton>(dialog.get(), "pushButtonRegister"), Qt::LeftButton);

    // A local refusal sends nothing, shows no box, keeps the same captcha and keeps the dialog
    // open. Only the field at fault is marked wrong.
    QCOMPARE(m_server->requests().size(), 0);
    QCOMPARE(answerer.answered(), 0);
    QCOMPARE(label->text(), code);
    QVERIFY(dialog->isVisible());
    QCOMPARE(child<QLineEdit>(dialog.get(), "lineEditUserID")->styleSheet(),
             wrongCaptcha ? RightStyle : WrongStyle);
    QCOMPARE(typed->styleSheet(), wrongCaptcha ? WrongStyle : RightStyle);
}

void tst_DialogRegister::failuresShowTheirBox_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("message");
    // A SOAP fault, an rtnCode of 0 carrying its memo, and a reply that isn't JSON each give their
    // own box text.
    QTest::newRow("fault") << "fault" << "网络连接失败！";
    QTest::newRow("refused") << "{\"rtnCode\":0,\"rtnMemo\":\"用户名已存在\"}" << "用户名已存在";
    QTest::newRow("unreadable") << "<html>" << "参数无效或非法的数据格式";
}

void tst_DialogRegister::failuresShowTheirBox()
{
    QFETCH(QString, answer);
    QFETCH(QString, message);
    if (answer == QLatin1String("fault"))
        m_server->answerFault(QStringLiteral("UserReg"), QStringLiteral("Server"), QStringLiteral("down"));
    else
        m_server->answerReturn(QStringLiteral("UserReg"), answer);
    auto dialog = openDialog();
    fill(dialog.get(), QStringLiteral("abc_12"));
    XValidateLabel *label = captcha(dialog.get());
    const QString code = label->text();
    // The start points of the captcha's lines are kept, so the redraw check passes even if the new
    // text matches the old one.
    const QList<QPoint> lines = label->startPoints();
    QTest::qWait(3);
    DialogAnswerer answerer;
    QTest::mouseClick(child<QPushButton>(dialog.get(), "pushButtonRegister"), Qt::LeftButton);

    QCOMPARE(answerer.seenTitles(), QStringList{"Halvane"});
    QCOMPARE(answerer.seenTexts(), QStringList{message});
    QVERIFY(dialog->isVisible());
    // After a server failure the captcha is redrawn, unlike after the local refusals above.
    QVERIFY(label->text() != code || label->startPoints() != lines);
    // The progress label is hidden again once the failure box has been answered.
    QVERIFY(!child<QLabel>(dialog.get(), "labelProgress")->isVisible());
}

KOV_WIDGET_TEST_MAIN(tst_DialogRegister)
#include "tst_DialogRegister.moc"
