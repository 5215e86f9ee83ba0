/*
 * Exercises the page-based registration dialog. Its default new-user page is shown at first, and
 * two FormNumberCheckUser pages are switched in by showTessalyRegUI and showDunmereRegUI. The
 * fixture is the same as for the register dialog: one database for all tests, with a fresh SOAP
 * server and service address before each test. Tests type key by key so the tip labels update per
 * keystroke, toggle the optional fields, check that a wrong code redraws the captcha without a
 * request, and compare the values sent on success. The last test reads debug output to check the
 * order in which the dialog and its pages are destroyed.
 */
#include <user/DialogUserReg.h>

#include "UserTestHelpers.h"

#include <DebugCapture.h>
#include <DialogAnswerer.h>
#include <Screenshot.h>
#include <TestBound.h>
#include <WidgetTest.h>

#include <base/GbkMd5.h>
#include <database/KOVDataBase.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace UserTest;

class tst_DialogUserReg : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void opensOnTheNewUserPage();
    void tipsFollowTheTyping();
    void moreButtonTogglesTheOptionalFields();
    void wrongCodeDrawsANewOne();
    void rightCodeRegistersAndCloses();
    void pagesAreDestroyedAfterTheDialog();

private:
    std::unique_ptr<DialogUserReg> openDialog();
    void fillRequired(QWidget *dialog);

    std::unique_ptr<DbTestFixture> m_database;
    std::unique_ptr<SoapTestServer> m_server;
};

void tst_DialogUserReg::initTestCase()
{
    m_database = std::make_unique<DbTestFixture>();
    QVERIFY(m_database->isOpen());
    // The registration request carries the stored app hash, so it has to be set before the first
    // test.
    QVERIFY(KOVDataBase::updateAppHash(QString::fromLatin1(AppHash)));
}

void tst_DialogUserReg::init()
{
    // A new server per test keeps queued answers and recorded requests apart.
    m_server = std::make_unique<SoapTestServer>();
    QVERIFY(pointServiceAt(*m_server));
}

void tst_DialogUserReg::cleanup()
{
    m_server.reset();
}

std::unique_ptr<DialogUserReg> tst_DialogUserReg::openDialog()
{
    auto dialog = std::make_unique<DialogUserReg>();
    dialog->show();
    if (!QTest::qWaitForWindowExposed(dialog.get(), TestBound::remainingMs()))
        QTest::qFail("the dialog was not shown", __FILE__, __LINE__);
    return dialog;
}

void tst_DialogUserReg::fillRequired(QWidget *dialog)
{
    // "newuser" has 7 characters, inside the 4-16 user range, and "secret" has 6, inside the 6-12
    // password range, so no tip complains.
    QTest::keyClicks(child<QLineEdit>(dialog, "lineEditUserID"), QStringLiteral("newuser"));
    QTest::keyClicks(child<QLineEdit>(dialog, "lineEditUserPwd"), QStringLiteral("secret"));
    QTest::keyClicks(child<QLineEdit>(dialog, "lineEditUserPwd2"), QStringLiteral("secret"));
    QTest::keyClicks(child<QLineEdit>(dialog, "lineEditQQ"), QStringLiteral("12345"));
}

void tst_DialogUserReg::opensOnTheNewUserPage()
{
    auto dialog = openDialog();
    // The dialog opens at a fixed 500 by 300.
    QCOMPARE(dialog->size(), QSize(500, 300));
    QVERIFY(!child<QWidget>(dialog.get(), "buttonBox")->isVisible());
    // Without OK and Cancel the register button is the way on: whole inside the fixed size.
    auto *registerButton = child<QPushButton>(dialog.get(), "pushButtonRegister");
    QVERIFY(registerButton->isVisible());
    // The whole rectangle of the button, mapped into dialog coordinates, must fit inside the
    // dialog.
    QVERIFY(dialog->rect().contains(QRect(registerButton->mapTo(dialog.get(), QPoint(0, 0)), registerButton->size())));
    // The provider choice buttons stay hidden.
    for (const char *radio : {"radioButtonDefault", "radioButtonTessaly", "radioButtonDunmere"})
        QVERIFY(!child<QRadioButton>(dialog.get(), radio)->isVisible());
    QVERIFY(dialog->findChild<FormDefaultUserReg *>()->isVisible());
    const auto providers = dialog->findChildren<FormNumberCheckUser *>();
    // Exactly two provider pages exist; index 0 is shown by showTessalyRegUI and index 1 by
    // showDunmereRegUI, as checked below.
    QCOMPARE(providers.size(), 2);
    QVERIFY(!providers.at(0)->isVisible() && !providers.at(1)->isVisible());
    // Object name spelled as the form spells it.
    QVERIFY(!child<QWidget>(dialog.get(), "widgetOpitonal")->isVisible());
    // The captcha label shows four characters.
    QCOMPARE(child<QLabel>(dialog.get(), "labelCode")->text().size(), 4);

    dialog->showTessalyRegUI();
    QVERIFY(providers.at(0)->isVisible() && !providers.at(1)->isVisible());
    dialog->showDunmereRegUI();
    QVERIFY(!providers.at(0)->isVisible() && providers.at(1)->isVisible());
    QVERIFY(!dialog->findChild<FormDefaultUserReg *>()->isVisible());
}

void tst_DialogUserReg::tipsFollowTheTyping()
{
    auto dialog = openDialog();
    auto *user = child<QLineEdit>(dialog.get(), "lineEditUserID");
    auto *userTip = child<QLabel>(dialog.get(), "labelUserIDTip");
    QTest::keyClicks(user, QStringLiteral("abc"));
    // Three characters give the red length tip; the fourth resets the tip to a single space and
    // the plain padding style.
    QCOMPARE(userTip->text(), QString("要包含4-16个字符"));
    QVERIFY(userTip->styleSheet().contains(QLatin1String("color:red")));
    QTest::keyClicks(user, QStringLiteral("d"));
    QCOMPARE(userTip->text(), QString(" "));
    QCOMPARE(userTip->styleSheet(), QString("QLabel{padding:5px 0px 5px 20px;}"));
    // The validator drops the "-" and stops at 16 characters, so "abcd" plus "efghijklmnop" is
    // kept and "qrstu" is lost.
    QTest::keyClicks(user, QStringLiteral("-efghijklmnopqrstu"));
    QCOMPARE(user->text(), QString("abcdefghijklmnop"));

    QTest::keyClicks(child<QLineEdit>(dialog.get(), "lineEditUserPwd"), QStringLiteral("12345"));
    // Five characters are below the 6-12 length, so the password tip shows.
    QCOMPARE(child<QLabel>(dialog.get(), "labelPassTip")->text(), QString("密码长度6-12位"));

    auto *qq = child<QLineEdit>(dialog.get(), "lineEditQQ");
    QTest::keyClicks(qq, QStringLiteral("12345"));
    // The email follows the QQ and the mail tip clears to a space.
    QCOMPARE(child<QLineEdit>(dialog.get(), "lineEditEmail")->text(), QString("12345@qq.com"));
    QCOMPARE(child<QLabel>(dialog.get(), "labelMailTip")->text(), QString(" "));
    qq->clear();
    // An empty QQ is reported as invalid.
    QCOMPARE(child<QLabel>(dialog.get(), "labelQQTip")->text(), QString("无效的QQ号码"));

    QTest::keyClicks(child<QLineEdit>(dialog.get(), "lineEditUserPwd2"), QStringLiteral("1"));
    // "1" against "12345" gives the mismatch tip.
    QCOMPARE(child<QLabel>(dialog.get(), "labelPass2Tip")->text(), QString("两次密码不一致"));

    // Shown directly rather than by the "+" button, so the screenshot includes the optional
    // fields.
    child<QWidget>(dialog.get(), "widgetOpitonal")->show();
    child<QLineEdit>(dialog.get(), "lineEditUserName")->setText(QStringLiteral("张三"));
    Screenshot::save(dialog.get(), QStringLiteral("KOVUser"));
}

void tst_DialogUserReg::moreButtonTogglesTheOptionalFields()
{
    auto dialog = openDialog();
    auto *more = child<QPushButton>(dialog.get(), "pushButtonMore");
    auto *optional = child<QWidget>(dialog.get(), "widgetOpitonal");
    QTest::mouseClick(more, Qt::LeftButton);
    QVERIFY(optional->isVisible());
    // The button reads "-" while the optional fields are open and "+" while they are closed.
    QCOMPARE(more->text(), QString("-"));
    QTest::mouseClick(more, Qt::LeftButton);
    QVERIFY(!optional->isVisible());
    QCOMPARE(more->text(), QString("+"));
}

void tst_DialogUserReg::wrongCodeDrawsANewOne()
{
    auto dialog = openDialog();
    fillRequired(dialog.get());
    auto *code = child<QLabel>(dialog.get(), "labelCode");
    auto *typed = child<QLineEdit>(dialog.get(), "lineEditValidateCode");
    auto *tip = child<QLabel>(dialog.get(), "labelCodeTip");
    const QString shown = code->text();
    // Picks a four-digit text that surely differs from the shown code.
    QTest::keyClicks(typed, shown == QLatin1String("0000") ? QStringLiteral("0001") : QStringLiteral("0000"));
    DialogAnswerer answerer;
    // Several tries: a new code may by chance equal the old one.
    bool changed = false;
    for (int i = 0; i < 3 && !changed; ++i) {
        QTest::qWait(3);
        QTest::mouseClick(child<QPushButton>(dialog.get(), "pushButtonRegister"), Qt::LeftButton);
        // Every wrong try shows the wrong-code tip and sends nothing.
        QCOMPARE(tip->text(), QString("验证码不正确"));
        changed = code->text() != shown;
    }
    QVERIFY(changed);
    QCOMPARE(m_server->requests().size(), 0);
    QCOMPARE(answerer.answered(), 0);
    // Editing the typed code clears the tip back to a space.
    QTest::keyClick(typed, Qt::Key_Backspace);
    QCOMPARE(tip->text(), QString(" "));
}

void tst_DialogUserReg::rightCodeRegistersAndCloses()
{
    m_server->answerReturn(QStringLiteral("UserReg"), QStringLiteral("{\"rtnCode\":1,\"rtnMemo\":\"注册成功\"}"));
    auto dialog = openDialog();
    fillRequired(dialog.get());
    QTest::mouseClick(child<QPushButton>(dialog.get(), "pushButtonMore"), Qt::LeftButton);
    child<QLineEdit>(dialog.get(), "lineEditUserName")->setText(QStringLiteral("张三"));
    // Text holding "%" is passed unchanged into the joined profile value.
    child<QLineEdit>(dialog.get(), "lineEditCorpName")->setText(QStringLiteral("a%5b"));
    child<QLineEdit>(dialog.get(), "lineEditWW")->setText(QStringLiteral("ww"));
    child<QLineEdit>(dialog.get(), "lineEditPhone")->setText(QStringLiteral("138"));
    child<QLineEdit>(dialog.get(), "lineEditCity")->setText(QStringLiteral("杭州"));
    // Copies the shown code, so the captcha check passes.
    child<QLineEdit>(dialog.get(), "lineEditValidateCode")->setText(child<QLabel>(dialog.get(), "labelCode")->text());
    DialogAnswerer answerer;
    QTest::mouseClick(child<QPushButton>(dialog.get(), "pushButtonRegister"), Qt::LeftButton);

    const auto regs = sent(*m_server, QStringLiteral("UserReg"));
    QCOMPARE(regs.size(), 1);
    const QString authCode = GbkMd5::hex(QStringLiteral("newuser") + KOVDataBase::getAuthCodeSeg()
                                         + QStringLiteral("hv-7.8.6"));
    // All seven profile fields are filled this time, so the joined value has no blanks, and the
    // email is the one derived from the QQ.
    QCOMPARE(values(regs.first()),
             (QStringList{"newuser", GbkMd5::hex("secret"), "张三,a%5b,12345,ww,12345@qq.com,138,杭州,END",
                          "hv-7.8.6", QString::fromLatin1(AppHash), authCode, "normal"}));
    QCOMPARE(answerer.seenTexts(), QStringList{"注册成功"});
    QVERIFY(!dialog->isVisible());
    QVERIFY(child<QPushButton>(dialog.get(), "pushButtonRegister")->isEnabled());
}

void tst_DialogUserReg::pagesAreDestroyedAfterTheDialog()
{
    DebugCapture capture;
    // The dialog is destroyed at once, so its destruction messages and those of its pages land in
    // the capture.
    openDialog().reset();
    const QStringList lines = capture.lines();
    // Returns the index of the first captured line ending with text, or -1 when none does.
    const auto at = [&lines](const QString &text) {
        for (int i = 0; i < lines.size(); ++i) {
            if (lines.at(i).endsWith(text))
                return i;
        }
        return -1;
    };
    const int dialog = at(QStringLiteral("\" KOVUser.DialogUserReg Destroyed."));
    const int page = at(QStringLiteral("\" KOVUser.FormDefaultUserReg Destroyed."));
    QVERIFY(dialog >= 0);
    // The default page's message must come after the dialog's own.
    QVERIFY(page > dialog);
    // Both provider pages report their destruction.
    QCOMPARE(lines.filter(QStringLiteral("KOVUser.FormNumberCheckUser Destroyed.")).size(), 2);
}

KOV_WIDGET_TEST_MAIN(tst_DialogUserReg)
#include "tst_DialogUserReg.moc"
