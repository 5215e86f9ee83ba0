#include <core/widgets/BrowserLink.h>
#include <selfselect/FormAccountInfo_p.h>
#include <shared/common/ClickGuard.h>

#include "ZxshService.h"

#include <BrowserStandIn.h>
#include <DbTestFixture.h>
#include <DebugCapture.h>
#include <DialogAnswerer.h>
#include <Screenshot.h>
#include <WidgetTest.h>

#include <QCryptographicHash>
#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QUrl>
#include <QtTest>

#include <memory>

using ZxshService::Row;

namespace {

const QString UserHash = QStringLiteral("HASH-41c0");
// Both fields present is the signed-on case; the state test shows a row with only usercode is not
// enough.
const Row Account{{"usercode", "u1"}, {"ssohash", UserHash}};
const QString ServerTime = QStringLiteral("2026-12-12 17:30:45.123");
const QString EncryptData = QStringLiteral("a+b/c=d");

// Builds a successful quota reply with the two figures passed as strings; the period fields are
// fixed, so every row expects the same period text.
QString quota(const QString &downloaded, const QString &limit)
{
    return QStringLiteral(R"({"rtnCode":1,"monthDownShzs":"%1","monthMaxDownShzs":"%2",)"
                          R"("monthStartTime":"2012-08-01 00:00:00","monthEndTime":"2012-08-31 23:59:59"})")
        .arg(downloaded, limit);
}

} // namespace

class tst_FormAccountInfo : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void clickGuard();
    void statesFollowTheMap_data();
    void statesFollowTheMap();
    void quotaTexts_data();
    void quotaTexts();
    void refreshTwiceWithinTheIntervalIsRefusedOnce();
    void linksOpenTheSignedPayPage_data();
    void linksOpenTheSignedPayPage();
    void signedOffButtonsRefuseWithoutRecordingAClick();
    void loginButtonAsksTheHost();
    void destructorLine();

private:
    QLabel *label(FormAccountInfo &strip, const char *name) { return strip.findChild<QLabel *>(name); }
    QPushButton *button(FormAccountInfo &strip, const char *name) { return strip.findChild<QPushButton *>(name); }
    int calls(const QString &method) const { return ZxshService::count(*m_server, method); }

    DbTestFixture m_database;
    BrowserStandIn m_browser;
    std::unique_ptr<SoapTestServer> m_server;
};

void tst_FormAccountInfo::initTestCase()
{
    QVERIFY(m_database.isOpen());
    QDesktopServices::setUrlHandler("http", &m_browser, "open");
    QDesktopServices::setUrlHandler("https", &m_browser, "open");
    BrowserLink::setStandIn(&m_browser);
}

void tst_FormAccountInfo::cleanupTestCase()
{
    QDesktopServices::unsetUrlHandler("http");
    QDesktopServices::unsetUrlHandler("https");
    BrowserLink::setStandIn(nullptr);
}

void tst_FormAccountInfo::init()
{
    m_server = std::make_unique<SoapTestServer>();
    QVERIFY(ZxshService::pointAt(*m_server));
    // Default quota reply is 12 downloaded against a limit of 10, which is over the limit.
    m_server->answerReturn("GetUserZXSHServiceInfo", quota("12", "10"));
    m_server->answerReturn("GetServerTime", QStringLiteral(R"({"rtnCode":1,"serverTime":"%1"})").arg(ServerTime));
    m_server->answerReturn("Encrypt", QStringLiteral(R"({"rtnCode":1,"encryptData":"%1"})").arg(EncryptData));
    // Cleared per test so size checks count only opens made by the current test.
    m_browser.opened.clear();
}

void tst_FormAccountInfo::cleanup()
{
    // Dropping the server here lets the next init() start with empty request logs and default
    // answers.
    m_server.reset();
}

void tst_FormAccountInfo::clickGuard()
{
    ClickGuard guard;
    const QDateTime start(QDate(2026, 12, 12), QTime(10, 0, 0));
    // Intervals are per key and run from the last accepted click: "a" passes at 0s, is refused at
    // 29s, "b" passes at 29s independently, "a" passes again at 30s, and is then refused at 59s
    // because the interval restarted at 30s.
    QVERIFY(guard.accept("a", start));
    QVERIFY(!guard.accept("a", start.addSecs(29)));
    QVERIFY(guard.accept("b", start.addSecs(29)));
    // A refused click does not extend the interval.
    QVERIFY(guard.accept("a", start.addSecs(30)));
    QVERIFY(!guard.accept("a", start.addSecs(59)));
}

void tst_FormAccountInfo::statesFollowTheMap_data()
{
    QTest::addColumn<Row>("account");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("tip");
    QTest::addColumn<bool>("loginShown");
    QTest::addColumn<int>("quotaCalls");
    // An empty row gives state 1 with the login button, usercode without ssohash gives state 3
    // with no quota request, and both fields give state 0 with exactly one quota request.
    QTest::newRow("signed off") << Row() << 1 << "您需要" << true << 0;
    QTest::newRow("user code alone") << Row{{"usercode", "u1"}} << 3 << "实号快检服务无法连接！" << false << 0;
    QTest::newRow("signed on") << Account << 0 << "" << false << 1;
}

void tst_FormAccountInfo::statesFollowTheMap()
{
    QFETCH(Row, account);
    QFETCH(int, state);
    QFETCH(QString, tip);
    QFETCH(bool, loginShown);
    QFETCH(int, quotaCalls);
    FormAccountInfo strip;
    strip.show();
    // Before any account is set, the strip already reports state 1 and shows the default texts.
    QCOMPARE(strip.userState(), 1);
    QCOMPARE(label(strip, "labelTip2")->text(), QString("才可以使用该功能！"));
    QCOMPARE(button(strip, "pushButtonLogin")->text(), QString("登录"));
    strip.setAccountInfo(account);
    QCOMPARE(strip.userState(), state);
    QCOMPARE(label(strip, "labelTip")->text(), tip);
    QCOMPARE(button(strip, "pushButtonLogin")->isVisible(), loginShown);
    // The account panel is visible only in state 0 and the default panel in every other state;
    // these visibility checks rely on the show() above.
    QCOMPARE(strip.findChild<QWidget *>("widgetAccountInfo")->isVisible(), state == 0);
    QCOMPARE(strip.findChild<QWidget *>("widgetDefault")->isVisible(), state != 0);
    QCOMPARE(calls("GetUserZXSHServiceInfo"), quotaCalls);
    if (state == 3)
        QCOMPARE(label(strip, "labelTip2")->text(), QString("才可以使用该功能！"));
    // Every state must set a non-empty 16x16 state image.
    QVERIFY(!label(strip, "labelStateImage")->pixmap(Qt::ReturnByValue).isNull());
    QCOMPARE(label(strip, "labelStateImage")->pixmap(Qt::ReturnByValue).size(), QSize(16, 16));
    if (state == 1)
        Screenshot::save(&strip, "kovzxsh", "signedoff");
}

void tst_FormAccountInfo::quotaTexts_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("downloaded");
    QTest::addColumn<QString>("period");
    // The downloaded label reads downloaded/(limit minus downloaded), so 12 of 10 gives 12/-2 and
    // 3 of 500 gives 3/497. Missing figures give 0/0 and "-", and a refused or faulted call gives
    // N/A on both labels.
    QTest::newRow("over the limit") << quota("12", "10") << "12/-2" << "12年08月01日-12年08月31日";
    QTest::newRow("within the limit") << quota("3", "500") << "3/497" << "12年08月01日-12年08月31日";
    QTest::newRow("figures missing") << QString(R"({"rtnCode":1})") << "0/0" << "-";
    QTest::newRow("refused") << ZxshService::failure("无服务") << "N/A" << "N/A";
    QTest::newRow("fault") << QString() << "N/A" << "N/A";
}

void tst_FormAccountInfo::quotaTexts()
{
    QFETCH(QString, reply);
    QFETCH(QString, downloaded);
    QFETCH(QString, period);
    // An empty reply column selects a SOAP fault answer instead of a normal return.
    if (reply.isEmpty())
        m_server->answerFault("GetUserZXSHServiceInfo", "Server", "down");
    else
        m_server->answerReturn("GetUserZXSHServiceInfo", reply);
    FormAccountInfo strip;
    DebugCapture capture;
    strip.setAccountInfo(Account);
    // The quota request must carry the user hash as its only value.
    QCOMPARE(ZxshService::lastValues(*m_server, "GetUserZXSHServiceInfo"), QStringList{UserHash});
    QCOMPARE(label(strip, "labelDownloaded")->text(), downloaded);
    QCOMPARE(label(strip, "labelChecked")->text(), period);
    // A failed or empty quota reply still leaves the strip signed on.
    QCOMPARE(strip.userState(), 0);
    QVERIFY(!capture.text().contains(UserHash));
    if (QTest::currentDataTag() == QLatin1String("over the limit")) {
        strip.resize(963, 30);
        Screenshot::save(&strip, "kovzxsh");
    }
}

void tst_FormAccountInfo::refreshTwiceWithinTheIntervalIsRefusedOnce()
{
    FormAccountInfo strip;
    strip.setAccountInfo(Account);
    strip.show();
    // setAccountInfo makes one fetch on its own, and that fetch does not start the refresh
    // interval, since the first click below still goes through.
    QCOMPARE(calls("GetUserZXSHServiceInfo"), 1);
    DialogAnswerer answerer;
    answerer.pressButton(QDialogButtonBox::Ok);
    // Two quick clicks: the first refetches, and the second is refused with exactly one dialog.
    QTest::mouseClick(button(strip, "pushButtonRefreshUserState"), Qt::LeftButton);
    QTest::mouseClick(button(strip, "pushButtonRefreshUserState"), Qt::LeftButton);
    QCOMPARE(answerer.seenTexts(), QStringList{"您不可以频繁点击！"});
    QCOMPARE(answerer.seenTitles(), QStringList{"提示"});
    QCOMPARE(calls("GetUserZXSHServiceInfo"), 2);
    // The cursor must be back to the arrow once the refresh finishes.
    QCOMPARE(strip.cursor().shape(), Qt::ArrowCursor);
    // Another button has its own interval.
    QTest::mouseClick(button(strip, "pushButtonDetail"), Qt::LeftButton);
    QCOMPARE(m_browser.opened.size(), 1);
    QCOMPARE(answerer.answered(), 1);
}

void tst_FormAccountInfo::linksOpenTheSignedPayPage_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("page");
    QTest::newRow("details") << "pushButtonDetail" << "xq_zxsh";
    QTest::newRow("charge") << "pushButtonCharge" << "zxcz_zxsh";
}

void tst_FormAccountInfo::linksOpenTheSignedPayPage()
{
    QFETCH(QString, button);
    QFETCH(QString, page);
    FormAccountInfo strip;
    strip.setAccountInfo(Account);
    DebugCapture capture;
    QTest::mouseClick(this->button(strip, button.toLatin1()), Qt::LeftButton);
    // r is the MD5 hex of a fixed prefix plus the server time cut to 16 characters, which ends at
    // the minutes, so seconds and milliseconds do not change the link.
    const QString r = QCryptographicHash::hash("hv2021-url-" + ServerTime.left(16).toLatin1(),
                                               QCryptographicHash::Md5).toHex();
    // u is the Encrypt result percent-encoded, because the reply contains '+', '/' and '='.
    const QString expected = "http://localhost/sso/pay.html?s=hv&r=" + r + "&u="
                             + QUrl::toPercentEncoding(EncryptData) + "&p=" + page;
    QCOMPARE(m_browser.opened.size(), 1);
    // Both sides are rendered fully encoded so that differing escaping of the same address cannot
    // fail the match.
    QCOMPARE(m_browser.opened.at(0).toString(QUrl::FullyEncoded), QUrl(expected).toString(QUrl::FullyEncoded));
    QCOMPARE(ZxshService::lastValues(*m_server, "Encrypt").value(0), UserHash);
    QVERIFY(!capture.text().contains(UserHash));
}

void tst_FormAccountInfo::signedOffButtonsRefuseWithoutRecordingAClick()
{
    FormAccountInfo strip;
    DialogAnswerer answerer;
    // Three OK presses are queued, one for each refusal dialog expected below.
    for (int i = 0; i < 3; ++i)
        answerer.pressButton(QDialogButtonBox::Ok);
    for (const char *name : {"pushButtonRefreshUserState", "pushButtonDetail", "pushButtonCharge"})
        QMetaObject::invokeMethod(button(strip, name), "click");
    const QString refusal = QStringLiteral("您现在还没有登录系统，请登录后再操作！");
    QCOMPARE(answerer.seenTexts(), (QStringList{refusal, refusal, refusal}));
    // A refused click while signed off sends no request at all.
    QCOMPARE(m_server->requests().size(), 0);
    QVERIFY(m_browser.opened.isEmpty());

    // Signed on, the first click of each button goes through.
    strip.setAccountInfo(Account);
    button(strip, "pushButtonRefreshUserState")->click();
    button(strip, "pushButtonDetail")->click();
    // Two calls means one from setAccountInfo plus one refresh, which shows the refused clicks
    // left no guard record; answered() staying at 3 means no new dialog appeared.
    QCOMPARE(calls("GetUserZXSHServiceInfo"), 2);
    QCOMPARE(m_browser.opened.size(), 1);
    QCOMPARE(answerer.answered(), 3);
}

void tst_FormAccountInfo::loginButtonAsksTheHost()
{
    FormAccountInfo strip;
    strip.show();
    // The login button only emits buttonLoginClick for the host to handle.
    QSignalSpy login(&strip, &FormAccountInfo::buttonLoginClick);
    QTest::mouseClick(button(strip, "pushButtonLogin"), Qt::LeftButton);
    QCOMPARE(login.size(), 1);
}

void tst_FormAccountInfo::destructorLine()
{
    DebugCapture capture;
    delete new FormAccountInfo;
    // Destroying a strip must write its destruction line exactly once.
    QCOMPARE(DebugCapture::countSystemLines(capture.lines(), "FormRiddle.FormAccountInfo Destroyed."), 1);
}

KOV_WIDGET_TEST_MAIN(tst_FormAccountInfo)
#include "tst_FormAccountInfo.moc"
