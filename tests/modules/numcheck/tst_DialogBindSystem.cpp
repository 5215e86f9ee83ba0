/*
 * Drives the service-opening dialog through its widgets against a test SOAP server, checking the
 * four-digit code it shows, the local refusal of a mistyped code, and what the RegSysAccount and
 * BindSysAccount calls send and do with their replies. initTestCase opens the test database once.
 * init builds a fresh server for each test, points the account service at it and installs a code
 * source yielding 42, 43 and so on, so each dialog's first code is known. cleanup removes that
 * source. Message boxes the dialog raises are answered by a DialogAnswerer, which is always
 * created before the click that opens them.
 */
#include <numcheck/DialogBindSystem.h>

#include "AccountServiceTest.h"
#include "NumCheckService.h"

#include <DialogAnswerer.h>
#include <Screenshot.h>
#include <WidgetTest.h>

#include <QCryptographicHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include <memory>

namespace {
const QString Library = QStringLiteral("KOVNumCheck");
} // namespace

class tst_DialogBindSystem : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void codeIsFourDigits_data();
    void codeIsFourDigits();
    void wrongCodeIsRefusedWithoutACall_data();
    void wrongCodeIsRefusedWithoutACall();
    void bindSendsTheAccountAndClosesOnSuccess();
    void registerOutcomes_data();
    void registerOutcomes();
    void emptySystemCodeStillCalls();

private:
    // Builds and shows a dialog for the given system code with the fixed user hash "sso-hash-9",
    // which the request tests expect back as userHash.
    std::unique_ptr<DialogBindSystem> dialog(const QString &sysCode = QStringLiteral("1"));
    static QString shownCode(DialogBindSystem &dialog) { return dialog.findChild<QLabel *>("labelCode")->text(); }
    static QLineEdit *edit(DialogBindSystem &dialog, const char *name)
    {
        return dialog.findChild<QLineEdit *>(QLatin1String(name));
    }

    std::unique_ptr<DbTestFixture> m_database;
    std::unique_ptr<SoapTestServer> m_server;
    // The next value the installed code source returns. init resets it to 42, so a test's first
    // dialog shows 0042 and a later redraw shows 0043.
    int m_nextCode = 42;
};

void tst_DialogBindSystem::initTestCase()
{
    m_database = std::make_unique<DbTestFixture>();
    QVERIFY(m_database->isOpen());
}

void tst_DialogBindSystem::init()
{
    m_server = std::make_unique<SoapTestServer>();
    QVERIFY(AccountServiceTest::pointAt(*m_server));
    m_nextCode = 42;
    // The lambda post-increments, so each code the dialog draws uses up one value.
    DialogBindSystem::setCodeSource([this] { return m_nextCode++; });
}

void tst_DialogBindSystem::cleanup()
{
    // With no source the dialog draws its own codes again, so no later test sees this test's
    // sequence.
    DialogBindSystem::setCodeSource(nullptr);
}

std::unique_ptr<DialogBindSystem> tst_DialogBindSystem::dialog(const QString &sysCode)
{
    auto result = std::make_unique<DialogBindSystem>();
    result->setSysRegInfo(sysCode, QStringLiteral("sso-hash-9"));
    result->show();
    return result;
}

void tst_DialogBindSystem::codeIsFourDigits_data()
{
    QTest::addColumn<int>("drawn");
    QTest::addColumn<QString>("shown");
    // Rows check zero padding to four digits: 42 gives "0042", 7 gives "0007", and 9998 is shown
    // unchanged.
    QTest::newRow("42") << 42 << "0042";
    QTest::newRow("7") << 7 << "0007";
    QTest::newRow("9998") << 9998 << "9998";
}

void tst_DialogBindSystem::codeIsFourDigits()
{
    QFETCH(int, drawn);
    QFETCH(QString, shown);
    // Set before the dialog is built, because the code shown at once is the first value drawn from
    // the source.
    m_nextCode = drawn;
    auto d = dialog();
    QCOMPARE(shownCode(*d), shown);
    QCOMPARE(d->size(), QSize(300, 200));
    QCOMPARE(d->windowTitle(), QStringLiteral("开通服务"));
    // The dialog's own button box stays hidden; its actions run through the named push buttons.
    QVERIFY(!d->findChild<QDialogButtonBox *>()->isVisible());
    // Drawn without a test's source: always four digits.
    DialogBindSystem::setCodeSource(nullptr);
    // Fifty draws with no source, and each one must be exactly four digits.
    for (int i = 0; i < 50; ++i) {
        d->genValidateCode();
        QVERIFY(QRegularExpression("^\\d{4}$").match(shownCode(*d)).hasMatch());
    }
}

void tst_DialogBindSystem::wrongCodeIsRefusedWithoutACall_data()
{
    QTest::addColumn<QString>("typed");
    QTest::newRow("wrong") << "1234";
    // The dialog compares the typed code without trimming it, so "0042 " is refused even though
    // 0042 is shown.
    QTest::newRow("trailing blank") << "0042 ";
}

void tst_DialogBindSystem::wrongCodeIsRefusedWithoutACall()
{
    QFETCH(QString, typed);
    auto d = dialog();
    // Tab index 1 holds the account, password and code fields used for binding.
    d->findChild<QTabWidget *>()->setCurrentIndex(1);
    edit(*d, "lineEditUserID")->setText("acc");
    edit(*d, "lineEditUserPwd")->setText("pw");
    edit(*d, "lineEditValidateCode")->setText(typed);
    DialogAnswerer answerer;
    // Queued before the click, because the modal message box blocks inside the click until it is
    // answered.
    answerer.pressButton(QDialogButtonBox::Ok);
    QTest::mouseClick(d->findChild<QPushButton *>("pushButtonBindService"), Qt::LeftButton);
    QCOMPARE(answerer.seenTexts(), QStringList{"验证码不正确!"});
    QCOMPARE(answerer.seenTitles(), QStringList{"提示"});
    // A refusal draws a new code: 42 was used when the dialog was shown, so 43 comes next. The
    // typed account and password are kept.
    QCOMPARE(shownCode(*d), QStringLiteral("0043"));
    QCOMPARE(edit(*d, "lineEditUserID")->text(), QStringLiteral("acc"));
    QCOMPARE(edit(*d, "lineEditUserPwd")->text(), QStringLiteral("pw"));
    // The code is checked locally, so nothing reaches the server.
    QVERIFY(m_server->requests().isEmpty());
}

void tst_DialogBindSystem::bindSendsTheAccountAndClosesOnSuccess()
{
    // A reply with rtnCode 1 counts as success.
    m_server->answerReturn("BindSysAccount", R"({"rtnCode":1,"rtnMemo":"ok"})");
    auto d = dialog("2");
    d->findChild<QTabWidget *>()->setCurrentIndex(1);
    edit(*d, "lineEditUserID")->setText("acc");
    edit(*d, "lineEditUserPwd")->setText("pw");
    edit(*d, "lineEditValidateCode")->setText("0042");
    // Captured before the click, while the filled-in form is still visible.
    Screenshot::save(d.get(), Library);
    DialogAnswerer answerer;
    answerer.pressButton(QDialogButtonBox::Ok);
    QTest::mouseClick(d->findChild<QPushButton *>("pushButtonBindService"), Qt::LeftButton);
    QCOMPARE(answerer.seenTexts(), QStringList{"恭喜，服务绑定成功,下次登录时生效！"});
    QCOMPARE(answerer.seenTitles(), QStringList{"Halvane"});
    // Success marks the service as open and hides the dialog.
    QVERIFY(d->serviceIsOpen());
    QVERIFY(!d->isVisible());
    QCOMPARE(m_server->requests().size(), 1);
    const auto sent = NumCheckService::arguments(m_server->requests().at(0));
    QCOMPARE(sent.value("sysCode"), QStringLiteral("2"));
    QCOMPARE(sent.value("bindUserCode"), QStringLiteral("acc"));
    // The password is sent as the lowercase hex MD5 of the typed text, not as the text itself.
    QCOMPARE(sent.value("bindUserPwd"),
             QString::fromLatin1(QCryptographicHash::hash("pw", QCryptographicHash::Md5).toHex()));
    QCOMPARE(sent.value("userHash"), QStringLiteral("sso-hash-9"));
    // A new code is drawn after a successful bind as well.
    QCOMPARE(shownCode(*d), QStringLiteral("0043"));
}

void tst_DialogBindSystem::registerOutcomes_data()
{
    QTest::addColumn<bool>("fault");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("open");
    // A fault gives the fixed network-failure text, and a refusal shows the server's rtnMemo as it
    // stands.
    QTest::newRow("opened") << false << R"({"rtnCode":1,"rtnMemo":"ok"})"
                            << "恭喜，服务开通成功,下次登录时生效！" << true;
    QTest::newRow("no reply") << true << QString() << "网络连接失败！" << false;
    QTest::newRow("refused") << false << R"({"rtnCode":-5,"rtnMemo":"已开通"})" << "已开通" << false;
}

void tst_DialogBindSystem::registerOutcomes()
{
    QFETCH(bool, fault);
    QFETCH(QString, reply);
    QFETCH(QString, text);
    QFETCH(bool, open);
    // A SOAP fault stands for a call that gets no usable reply.
    if (fault)
        m_server->answerFault("RegSysAccount", "Server", "down");
    else
        m_server->answerReturn("RegSysAccount", reply);
    auto d = dialog("1");
    DialogAnswerer answerer;
    answerer.pressButton(QDialogButtonBox::Ok);
    QTest::mouseClick(d->findChild<QPushButton *>("pushButtonRegService"), Qt::LeftButton);
    QCOMPARE(answerer.seenTexts(), QStringList{text});
    QCOMPARE(answerer.seenTitles(), QStringList{"Halvane"});
    QCOMPARE(d->serviceIsOpen(), open);
    // The dialog closes only when the service opens, and otherwise stays up for another try.
    QCOMPARE(d->isVisible(), !open);
    // The register button is enabled again after the call, whatever the outcome.
    QVERIFY(d->findChild<QPushButton *>("pushButtonRegService")->isEnabled());
    // The request is recorded even when the server answers with a fault.
    const auto sent = NumCheckService::arguments(m_server->requests().at(0));
    QCOMPARE(sent.value("sysCode"), QStringLiteral("1"));
    QCOMPARE(sent.value("userHash"), QStringLiteral("sso-hash-9"));
    // regsrc is "hv-" followed by the application version.
    QCOMPARE(sent.value("regsrc"), QStringLiteral("hv-") + KOVDataBase::getAppVersion());
}

void tst_DialogBindSystem::emptySystemCodeStillCalls()
{
    // Both calls fail with -1, so the dialog stays open and both buttons can be clicked in turn.
    m_server->answerReturn("RegSysAccount", R"({"rtnCode":-1,"rtnMemo":"no"})");
    m_server->answerReturn("BindSysAccount", R"({"rtnCode":-1,"rtnMemo":"no"})");
    auto d = dialog(QString());
    DialogAnswerer answerer;
    QTest::mouseClick(d->findChild<QPushButton *>("pushButtonRegService"), Qt::LeftButton);
    // 0042 is the first code drawn. The bind request goes out only if it still matches, which the
    // method list below confirms.
    edit(*d, "lineEditValidateCode")->setText("0042");
    QTest::mouseClick(d->findChild<QPushButton *>("pushButtonBindService"), Qt::LeftButton);
    // An empty system code stops neither call, and each request carries an empty sysCode.
    QCOMPARE(NumCheckService::methods(*m_server), QStringList({"RegSysAccount", "BindSysAccount"}));
    for (const auto &request : m_server->requests())
        QCOMPARE(NumCheckService::arguments(request).value("sysCode"), QString());
}

KOV_WIDGET_TEST_MAIN(tst_DialogBindSystem)
#include "tst_DialogBindSystem.moc"
