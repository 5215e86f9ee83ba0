/*
 * Tests the login dialog. A fixture database and the app hash are set once, and before each test
 * the login history is emptied, the default provider is cleared and a fresh server is started.
 * openDialog waits until the window is shown, and signIn fills the code, the password and the
 * shown captcha, then clicks. A success sends UserLogin, emits ssoLoginSucceed with a twelve-key
 * map, hides the dialog, stores a history row as typed and sets the default provider. Other tests
 * cover password sealing, writes that fail, refusals, cancelling a waiting call, how the history
 * fills the form, the coupled check boxes, the provider combo and the forgotten-password message.
 */
#include <user/DialogLogin.h>

#include "UserTestHelpers.h"

#include <DialogAnswerer.h>
#include <HeldDatabase.h>
#include <Screenshot.h>
#include <StorageFault.h>
#include <TestBound.h>
#include <WidgetTest.h>

#include <database/KOVDataBase.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMovie>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <memory>
#include <optional>

using namespace UserTest;

namespace {

// The second UserLogin argument must equal this value when 123456 is typed.
const QString Md5Of123456 = QStringLiteral("e10adc3949ba59abbe56e057f20f883e");

// The usercode here is "ABC" while the test types "abc". This lets the history check prove that it
// stores the code as typed.
const QString LoginReply = QStringLiteral(
    "{\"rtnCode\":1,\"rtnMemo\":\"ok\",\"userHash\":\"sh-77\","
    "\"user\":{\"userid\":\"7\",\"usercode\":\"ABC\",\"username\":\"张三\","
    "\"lastlogintime\":\"2024-01-02\",\"lastloginip\":\"10.0.0.1\",\"starttime\":\"s\","
    "\"endtime\":\"e\",\"remainmoney\":\"10\",\"summoney\":\"20\",\"giftmoney\":\"3\","
    "\"sumgiftmoney\":\"4\",\"regtype\":\"normal\"}}");

// The number of rows in the login history table. init empties it before each test.
int historyRows()
{
    return SqlTest::value(QStringLiteral("select count(*) from user.USER_LOGON")).toInt();
}

// The highest ID is the newest row, so this returns the user of the latest write.
QString newestUser()
{
    return SqlTest::value(QStringLiteral("select USER_CODE from user.USER_LOGON order by ID desc")).toString();
}

} // namespace

class tst_DialogLogin : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void signInSendsTheLoginAndEmitsTheTwelveKeys();
    void rememberedPasswordIsSealedAndRefilled();
    void unrememberedPasswordIsNotStored();
    void choicesNotStoredAreToldAndTheSignInGoesOn_data();
    void choicesNotStoredAreToldAndTheSignInGoesOn();
    void refusalsKeepTheHistory_data();
    void refusalsKeepTheHistory();
    void cancelEndsTheCall();
    void historyListsNewestFirstAndAppliesChoices();
    void checkBoxesAreCoupled();
    void otherStoredProviderLeavesTheBoxEmpty();
    void forgottenPasswordNamesTheSupportNumber();

private:
    // A shown dialog with its captcha typed as shown.
    std::unique_ptr<DialogLogin> openDialog();
    void signIn(DialogLogin *dialog, const QString &user, const QString &password);

    std::unique_ptr<DbTestFixture> m_database;
    std::unique_ptr<SoapTestServer> m_server;
};

void tst_DialogLogin::initTestCase()
{
    m_database = std::make_unique<DbTestFixture>();
    QVERIFY(m_database->isOpen());
    qRegisterMetaType<QMap<QString, QString>>("QMap<QString,QString>");
    // Set once for the whole run. It comes back as the fourth UserLogin argument.
    QVERIFY(KOVDataBase::updateAppHash(QString::fromLatin1(AppHash)));
}

void tst_DialogLogin::init()
{
    m_server = std::make_unique<SoapTestServer>();
    QVERIFY(pointServiceAt(*m_server));
    // The history table and the default provider are reset before each test, so row counts and
    // provider checks start from zero and from empty.
    QVERIFY(SqlTest::exec(QStringLiteral("delete from user.USER_LOGON")));
    QVERIFY(KOVDataBase::updateDefaultNumchkCorp(QString()));
}

void tst_DialogLogin::cleanup()
{
    m_server.reset();
}

std::unique_ptr<DialogLogin> tst_DialogLogin::openDialog()
{
    auto dialog = std::make_unique<DialogLogin>();
    dialog->show();
    // Captcha and mouse clicks need a window that is really shown. The wait is bounded by what is
    // left of the test's time budget.
    if (!QTest::qWaitForWindowExposed(dialog.get(), TestBound::remainingMs()))
        QTest::qFail("the dialog was not shown", __FILE__, __LINE__);
    return dialog;
}

void tst_DialogLogin::signIn(DialogLogin *dialog, const QString &user, const QString &password)
{
    child<QComboBox>(dialog, "comboBoxUserCode")->setEditText(user);
    child<QLineEdit>(dialog, "lineEditUserPwd")->setText(password);
    // Copies the captcha label's current text, so the captcha check passes.
    child<QLineEdit>(dialog, "lineEditValidateCode")->setText(captcha(dialog)->text());
    QTest::mouseClick(child<QPushButton>(dialog, "pushButtonLogin"), Qt::LeftButton);
}

void tst_DialogLogin::signInSendsTheLoginAndEmitsTheTwelveKeys()
{
    m_server->answerReturn(QStringLiteral("UserLogin"), LoginReply);
    auto dialog = openDialog();
    QSignalSpy succeeded(dialog.get(), &DialogLogin::ssoLoginSucceed);
    DialogAnswerer answerer;

    signIn(dialog.get(), QStringLiteral("abc"), QStringLiteral("123456"));

    const auto logins = sent(*m_server, QStringLiteral("UserLogin"));
    QCOMPARE(logins.size(), 1);
    // The arguments are the typed code, the password hash, the client version and the app hash, in
    // that order.
    QCOMPARE(values(logins.first()),
             (QStringList{"abc", Md5Of123456, "hv-7.8.6", QString::fromLatin1(AppHash)}));
    // A successful sign-in shows no message box.
    QCOMPARE(answerer.answered(), 0);
    QCOMPARE(succeeded.size(), 1);
    const auto info = succeeded.first().first().value<QMap<QString, QString>>();
    QStringList keys{"userid", "usercode", "ssohash", "username", "starttime", "endtime",
                     "lastloginip", "lastlogintime", "remainmoney", "gifmoney", "summoney",
                     "sumgiftmoney"};
    // QMap::keys() returns the keys sorted, so the expected list is sorted before it is compared.
    keys.sort();
    QCOMPARE(info.keys(), keys);
    QCOMPARE(info.value("ssohash"), QString("sh-77"));
    QCOMPARE(info.value("usercode"), QString("ABC"));
    // The reply's giftmoney of 3 arrives under the key gifmoney, and userHash "sh-77" becomes
    // ssohash.
    QCOMPARE(info.value("gifmoney"), QString("3"));
    QVERIFY(!dialog->isVisible());
    // The code as typed, not the server's.
    QCOMPARE(newestUser(), QString("abc"));
    // With no stored provider, success stores the key of the combo's only entry, which is the same
    // key checked in otherStoredProviderLeavesTheBoxEmpty.
    QCOMPARE(KOVDataBase::getDefaultNumchkCorp(), QString("tessaly"));
}

void tst_DialogLogin::rememberedPasswordIsSealedAndRefilled()
{
    m_server->answerReturn(QStringLiteral("UserLogin"), LoginReply);
    {
        // The dialog lives only inside this block. It is gone before the history is read and a
        // second dialog is opened.
        auto dialog = openDialog();
        child<QCheckBox>(dialog.get(), "checkBoxRememberPassword")->setChecked(true);
        signIn(dialog.get(), QStringLiteral("abc"), QStringLiteral("pw-秘密-123456"));
    }
    const QString stored = SqlTest::value(
        QStringLiteral("select PASSWORD from user.USER_LOGON where USER_CODE='abc'")).toString();
    QVERIFY(!stored.isEmpty());
    // The stored column must contain neither the ASCII part nor the Chinese part of the password,
    // yet reopening must give the exact password back.
    QVERIFY(!stored.contains(QLatin1String("123456")));
    QVERIFY(!stored.contains(QStringLiteral("秘密")));
    QCOMPARE(SqlTest::value(QStringLiteral("select ISREMEMBER from user.USER_LOGON")).toString(),
             QString("1"));

    // A new dialog fills the code, the password and the remember box from the newest history row.
    auto again = openDialog();
    QCOMPARE(child<QComboBox>(again.get(), "comboBoxUserCode")->currentText(), QString("abc"));
    QCOMPARE(child<QLineEdit>(again.get(), "lineEditUserPwd")->text(), QString("pw-秘密-123456"));
    QVERIFY(child<QCheckBox>(again.get(), "checkBoxRememberPassword")->isChecked());
}

void tst_DialogLogin::unrememberedPasswordIsNotStored()
{
    m_server->answerReturn(QStringLiteral("UserLogin"), LoginReply);
    auto dialog = openDialog();
    child<QCheckBox>(dialog.get(), "checkBoxRememberPassword")->setChecked(false);
    signIn(dialog.get(), QStringLiteral("abc"), QStringLiteral("123456"));
    // Without remember, the password column stays empty, and both flags are stored as "2".
    QCOMPARE(SqlTest::value(QStringLiteral("select PASSWORD from user.USER_LOGON")).toString(), QString());
    QCOMPARE(SqlTest::value(QStringLiteral("select ISREMEMBER from user.USER_LOGON")).toString(),
             QString("2"));
    QCOMPARE(SqlTest::value(QStringLiteral("select ISAUTO from user.USER_LOGON")).toString(),
             QString("2"));
}

void tst_DialogLogin::choicesNotStoredAreToldAndTheSignInGoesOn_data()
{
    QTest::addColumn<bool>("held"); // else the connection refuses every write
    QTest::newRow("read-only") << false;
    // Only the login history's file: the provider is stored, the login is not.
    QTest::newRow("user.db held by another program") << true;
}

void tst_DialogLogin::choicesNotStoredAreToldAndTheSignInGoesOn()
{
    QFETCH(bool, held);
    m_server->answerReturn(QStringLiteral("UserLogin"), LoginReply);
    auto dialog = openDialog();
    child<QCheckBox>(dialog.get(), "checkBoxRememberPassword")->setChecked(true);
    QSignalSpy succeeded(dialog.get(), &DialogLogin::ssoLoginSucceed);
    DialogAnswerer answerer;
    answerer.pressButton(QDialogButtonBox::Ok, "choices not stored");
    {
        // Only one of the two faults is made, and it lasts only until the end of this block, so
        // the checks below run with storage working again.
        std::optional<StorageFault> readOnly;
        std::optional<HeldDatabase> holder;
        if (held)
            holder.emplace(m_database->userDir() + QStringLiteral("/user.db"));
        else
            readOnly.emplace(StorageFault::ReadOnly);
        // Checked before signing in. Without an active fault, the checks below would prove
        // nothing.
        QVERIFY(held ? holder->isHeld() : readOnly->isActive());
        signIn(dialog.get(), QStringLiteral("abc"), QStringLiteral("123456"));
    }
    QCOMPARE(answerer.seenTitles(), QStringList{"提示"});
    QCOMPARE(answerer.seenTexts(),
             QStringList{"登录信息未能保存，本次记住密码、自动登录和检测服务商的选择下次登录时不会生效！"});
    // The sign-in still succeeds and the dialog still hides even though no history row was
    // written.
    QCOMPARE(succeeded.size(), 1);
    QVERIFY(!dialog->isVisible());
    QCOMPARE(historyRows(), 0);
}

void tst_DialogLogin::refusalsKeepTheHistory_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("rightCaptcha");
    QTest::addColumn<QString>("answer"); // "fault", or a return text
    QTest::addColumn<int>("requests");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("message");

    // The empty password and the wrong captcha are stopped before any request and shown under one
    // title. The fault and the refusal each send one request and use the other title.
    QTest::newRow("empty password") << "" << true << "" << 0 << "提示" << "用户名和密码不能为空!";
    QTest::newRow("wrong captcha") << "123456" << false << "" << 0 << "提示" << "验证码不正确!";
    QTest::newRow("server fault") << "123456" << true << "fault" << 1 << "Halvane" << "网络连接失败！";
    QTest::newRow("refused") << "123456" << true
                             << "{\"rtnCode\":0,\"rtnMemo\":\"用户名或密码错误\"}" << 1
                             << "Halvane" << "用户名或密码错误";
}

void tst_DialogLogin::refusalsKeepTheHistory()
{
    QFETCH(QString, password);
    QFETCH(bool, rightCaptcha);
    QFETCH(QString, answer);
    QFETCH(int, requests);
    QFETCH(QString, title);
    QFETCH(QString, message);

    // Seeds one row, "old", with no password. Every refusal must leave it as the only and newest
    // row. updateLoginInfo returns 0 when it succeeds.
    QCOMPARE(KOVDataBase::updateLoginInfo(QStringLiteral("old"), QString(), "2", "2", "t"), 0);
    if (answer == QLatin1String("fault"))
        m_server->answerFault(QStringLiteral("UserLogin"), QStringLiteral("Server"), QStringLiteral("down"));
    else if (!answer.isEmpty())
        m_server->answerReturn(QStringLiteral("UserLogin"), answer);

    auto dialog = openDialog();
    QSignalSpy succeeded(dialog.get(), &DialogLogin::ssoLoginSucceed);
    XValidateLabel *label = captcha(dialog.get());
    // Two codes a few milliseconds apart; the typed one is wrong for the second.
    const QString shown = label->text();
    const QList<QPoint> shownLines = label->startPoints();
    child<QComboBox>(dialog.get(), "comboBoxUserCode")->setEditText(QStringLiteral("abc"));
    child<QLineEdit>(dialog.get(), "lineEditUserPwd")->setText(password);
    // The wrong code is the shown code plus one, wrapped at 10000 and padded to four digits. For
    // example, "0042" becomes "0043" and "9999" becomes "0000", so it never equals the shown code.
    child<QLineEdit>(dialog.get(), "lineEditValidateCode")
        ->setText(rightCaptcha ? shown : QString::number((shown.toInt() + 1) % 10000).rightJustified(4, '0'));
    QTest::qWait(3);

    DialogAnswerer answerer;
    QTest::mouseClick(child<QPushButton>(dialog.get(), "pushButtonLogin"), Qt::LeftButton);

    // Requests counted per row: 0 for the two local checks, 1 for the fault and for the refusal.
    QCOMPARE(sent(*m_server, QStringLiteral("UserLogin")).size(), requests);
    QCOMPARE(answerer.seenTitles(), QStringList{title});
    QCOMPARE(answerer.seenTexts(), QStringList{message});
    QCOMPARE(succeeded.size(), 0);
    QVERIFY(dialog->isVisible());
    QCOMPARE(historyRows(), 1);
    QCOMPARE(newestUser(), QString("old"));
    // Only a success writes the default provider, so it stays empty.
    QCOMPARE(KOVDataBase::getDefaultNumchkCorp(), QString());
    // Only an empty field keeps the code and its lines.
    const bool sameCode = label->text() == shown && label->startPoints() == shownLines;
    // For the other three rows, a new code or new line positions make sameCode false.
    QCOMPARE(sameCode, password.isEmpty());
    QVERIFY(child<QPushButton>(dialog.get(), "pushButtonLogin")->isVisible());
}

void tst_DialogLogin::cancelEndsTheCall()
{
    // The server holds the UserLogin request without answering, so the call keeps waiting until it
    // is cancelled.
    m_server->answerStall(QStringLiteral("UserLogin"));
    auto dialog = openDialog();
    auto *cancel = child<QPushButton>(dialog.get(), "pushButtonCancel");
    auto *login = child<QPushButton>(dialog.get(), "pushButtonLogin");
    auto *progress = child<QLabel>(dialog.get(), "labelProgress");
    // Before any call the cancel button is hidden, and the progress label already holds a valid
    // movie.
    QVERIFY(!cancel->isVisible());
    QVERIFY(progress->movie() && progress->movie()->isValid());
    bool callingState = false;
    // Once the call waits at the server, the user cancels it.
    QTimer waiting;
    // signIn does not return while the call waits. The cancel therefore has to come from this 10
    // ms timer, which runs in the event loop that the waiting call keeps turning. The timer acts
    // only once the request has reached the server.
    connect(&waiting, &QTimer::timeout, this, [&] {
        if (sent(*m_server, QStringLiteral("UserLogin")).isEmpty())
            return;
        waiting.stop();
        // Records the calling state at the moment of cancelling: cancel shown, login hidden,
        // progress shown.
        callingState = cancel->isVisible() && !login->isVisible() && progress->isVisible();
        QTest::mouseClick(cancel, Qt::LeftButton);
    });
    waiting.start(10);
    DialogAnswerer answerer;
    XValidateLabel *label = captcha(dialog.get());
    const QString shown = label->text();
    const QList<QPoint> shownLines = label->startPoints();
    signIn(dialog.get(), QStringLiteral("abc"), QStringLiteral("123456"));

    QVERIFY(callingState);
    // A cancelled call redraws the captcha, either its code or its lines.
    QVERIFY(label->text() != shown || label->startPoints() != shownLines);
    // The cancel gives a single message, writes no history and puts the buttons and progress label
    // back.
    QCOMPARE(answerer.seenTexts(), QStringList{"操作被系统中止或暂停"});
    QVERIFY(login->isVisible());
    QVERIFY(!cancel->isVisible());
    QVERIFY(!progress->isVisible());
    QVERIFY(dialog->isVisible());
    QCOMPARE(historyRows(), 0);
}

void tst_DialogLogin::historyListsNewestFirstAndAppliesChoices()
{
    // By the checks below, the third argument sets the auto-login box and the fourth sets the
    // remember box, where "1" means checked and "2" means not.
    QCOMPARE(KOVDataBase::updateLoginInfo(QStringLiteral("first"), QStringLiteral("p1"), "2", "1", "t1"), 0);
    QCOMPARE(KOVDataBase::updateLoginInfo(QStringLiteral("second"), QString(), "2", "2", "t2"), 0);
    QCOMPARE(KOVDataBase::updateLoginInfo(QStringLiteral("third"), QStringLiteral("p3"), "1", "1", "t3"), 0);

    auto dialog = openDialog();
    auto *users = child<QComboBox>(dialog.get(), "comboBoxUserCode");
    auto *password = child<QLineEdit>(dialog.get(), "lineEditUserPwd");
    auto *remember = child<QCheckBox>(dialog.get(), "checkBoxRememberPassword");
    auto *autoLogin = child<QCheckBox>(dialog.get(), "checkBoxAutoLogin");
    // The list runs newest first, the reverse of the order the rows were written in.
    QCOMPARE(users->count(), 3);
    QCOMPARE(users->itemText(0), QString("third"));
    QCOMPARE(users->itemText(1), QString("second"));
    QCOMPARE(users->itemText(2), QString("first"));
    // The newest row, "third", is applied on opening: its password and both boxes checked.
    QCOMPARE(password->text(), QString("p3"));
    QVERIFY(remember->isChecked());
    QVERIFY(autoLogin->isChecked());
    // A partial code is typed only so the screenshot shows the field in use.
    child<QLineEdit>(dialog.get(), "lineEditValidateCode")->setText(QStringLiteral("12"));
    Screenshot::save(dialog.get(), QStringLiteral("KOVUser"));

    // Choosing a row applies that row's stored password and flags. "second" has no password and
    // neither flag, while "first" has a password and only remember.
    users->setCurrentIndex(1);
    QCOMPARE(password->text(), QString());
    QVERIFY(!remember->isChecked());
    QVERIFY(!autoLogin->isChecked());

    users->setCurrentIndex(2);
    QCOMPARE(password->text(), QString("p1"));
    QVERIFY(remember->isChecked());
    QVERIFY(!autoLogin->isChecked());

    // Typing a code changes nothing else.
    users->setEditText(QStringLiteral("third"));
    QCOMPARE(password->text(), QString("p1"));
}

void tst_DialogLogin::checkBoxesAreCoupled()
{
    auto dialog = openDialog();
    auto *remember = child<QCheckBox>(dialog.get(), "checkBoxRememberPassword");
    auto *autoLogin = child<QCheckBox>(dialog.get(), "checkBoxAutoLogin");
    QVERIFY(!remember->isChecked() && !autoLogin->isChecked());
    // Checking auto-login also checks remember, and unchecking remember also unchecks auto-login.
    // Checking remember again leaves auto-login off.
    QTest::mouseClick(autoLogin, Qt::LeftButton);
    QVERIFY(autoLogin->isChecked() && remember->isChecked());
    QTest::mouseClick(remember, Qt::LeftButton);
    QVERIFY(!remember->isChecked() && !autoLogin->isChecked());
    QTest::mouseClick(remember, Qt::LeftButton);
    QVERIFY(remember->isChecked() && !autoLogin->isChecked());
}

void tst_DialogLogin::otherStoredProviderLeavesTheBoxEmpty()
{
    const auto corp = [](DialogLogin *dialog) { return child<QComboBox>(dialog, "comboBoxCorp"); };
    {
        auto dialog = openDialog();
        // With no stored provider, the combo has one entry and selects it.
        QCOMPARE(corp(dialog.get())->count(), 1);
        QCOMPARE(corp(dialog.get())->currentIndex(), 0);
        QCOMPARE(corp(dialog.get())->currentText(), QString("Tessaly第三代智能号码检测"));
        QCOMPARE(corp(dialog.get())->currentData().toString(), QString("tessaly"));
    }
    QVERIFY(KOVDataBase::updateDefaultNumchkCorp(QStringLiteral("quellin")));
    auto dialog = openDialog();
    // A stored provider that the combo does not list leaves the combo with nothing selected.
    QCOMPARE(corp(dialog.get())->currentIndex(), -1);
    m_server->answerReturn(QStringLiteral("UserLogin"), LoginReply);
    signIn(dialog.get(), QStringLiteral("abc"), QStringLiteral("123456"));
    // A success in that case keeps the stored provider rather than writing the combo's entry over
    // it.
    QCOMPARE(KOVDataBase::getDefaultNumchkCorp(), QString("quellin"));
}

void tst_DialogLogin::forgottenPasswordNamesTheSupportNumber()
{
    auto dialog = openDialog();
    DialogAnswerer answerer;
    QTest::mouseClick(child<QPushButton>(dialog.get(), "pushButtonForgetPassword"), Qt::LeftButton);
    QCOMPARE(answerer.seenTitles(), QStringList{"Halvane"});
    // Only the start and the end of the text are checked. The number between them is not.
    QVERIFY(answerer.seenTexts().value(0).startsWith(QStringLiteral("请联系客服(QQ:")));
    QVERIFY(answerer.seenTexts().value(0).endsWith(QStringLiteral(")，找回密码!")));
}

KOV_WIDGET_TEST_MAIN(tst_DialogLogin)
#include "tst_DialogLogin.moc"
