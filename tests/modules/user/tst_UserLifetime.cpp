/*
 * Lifetime tests of the account pages: a page or dialog is deleted while its service call is
 * stalled, or while a dialog it opened is still open. Each test takes a baseline thread count,
 * runs the page's action through LifetimeProbe::run, deletes the owner once the server has seen
 * the stalled method, and then checks for no fault, no message boxes and a return to the baseline
 * thread count. openers() pairs a widget factory with the click that opens that widget's dialog.
 * The DialogAnswerer handler deletes the widget while its dialog is showing, then checks that the
 * dialog closes and nothing more is sent.
 */
#include "UserServiceActions.h"

#include <user/DialogAccountInfo.h>

#include <DialogAnswerer.h>
#include <LifetimeProbe.h>
#include <WidgetTest.h>

#include <QMessageBox>
#include <QTableWidget>
#include <QtTest>

using namespace UserTest;

namespace {

// One service of the given code, not yet open: its row offers "立即开通".
QString closedService(const QString &sysCode)
{
    // An empty status means the service is not yet open, and arg puts the given sysCode into the
    // single record.
    return QStringLiteral("{\"rtnCode\":1,\"rtnMemo\":\"\",\"rsCount\":1,\"r1\":{\"serialnum\":\"1\",\"userID\":\"7\","
                          "\"sysCode\":\"%1\",\"userCode\":\"abc\",\"userMoney\":\"10\",\"userGiftMoney\":\"1\","
                          "\"status\":\"\",\"starttime\":\"s1\",\"endtime\":\"e1\"}}")
        .arg(sysCode);
}

// Opens a dialog of a widget the test owns: the widget, and what sets the dialog off.
struct Opener
{
    // The widget is created without a parent, and the test alone deletes it, from inside the
    // dialog handler.
    std::function<QWidget *()> make;
    std::function<void(QWidget *)> open;
};

QMap<QString, Opener> openers()
{
    const auto serviceList = [] {
        auto *form = new FormSrvInfo;
        form->resize(700, 300);
        form->show();
        form->setUserHash(QStringLiteral("h1"));
        return form;
    };
    const auto clickService = [](QWidget *form) {
        auto *table = child<QTableWidget>(form, "tableWidgetSrvInfo");
        // The listing holds a single service, so its button is in row 0.
        qobject_cast<QPushButton *>(table->cellWidget(0, 6))->click();
    };
    // The two service entries share the same widget and click; the data row sets them apart
    // through the service code and whether the question is answered Yes.
    return {
        {"service question", {serviceList, clickService}},
        {"service opening dialog", {serviceList, clickService}},
        {"password dialog of the status panel", {[] {
             auto *panel = new FormUserLogon;
             // The panel gets a login map with a user code and a hash, so its password button has
             // a user to act on.
             panel->setLoginInfo({{"usercode", "abc"}, {"ssohash", "h1"}});
             panel->show();
             return panel;
         }, [](QWidget *panel) { child<QPushButton>(panel, "commandLinkButtonChangePass")->click(); }}},
        {"password changed notice", {[] {
             auto *dialog = new DialogChangePass;
             dialog->setUserHash(QStringLiteral("h1"));
             dialog->show();
             // All three fields get the same text, so the Ok click sends ChgUserPwd before the
             // notice appears.
             for (const char *name : {"oldPassEdit", "newPassEdit", "newPass2Edit"})
                 child<QLineEdit>(dialog, name)->setText(QStringLiteral("pw"));
             return dialog;
         }, [](QWidget *dialog) {
             child<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::Ok)->click();
         }}},
        {"sign-up dialog of the sign-in", {[] {
             auto *dialog = new DialogLogin;
             dialog->show();
             return dialog;
         }, [](QWidget *dialog) { child<QPushButton>(dialog, "pushButtonReg")->click(); }}},
    };
}

} // namespace

// The account pages deleted while one of their calls waits on a stalled service: no crash,
// the delete returns without waiting for the call, the call returns at its (lowered) deadline
// and nothing more is sent for the page that went.
class tst_UserLifetime : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void pageDeletedDuringItsCall_data();
    void pageDeletedDuringItsCall();
    void pageDeletedWhileItsDialogIsOpen_data();
    void pageDeletedWhileItsDialogIsOpen();
    void accountDialogDeletedDuringItsCalls_data();
    void accountDialogDeletedDuringItsCalls();

private:
    std::unique_ptr<DbTestFixture> m_database;
    std::unique_ptr<SoapTestServer> m_server;
};

void tst_UserLifetime::initTestCase()
{
    m_database = std::make_unique<DbTestFixture>();
    QVERIFY(m_database->isOpen());
    qRegisterMetaType<QMap<QString, QString>>("QMap<QString,QString>");
    // Threads Qt makes once per process, at the first request, are no leak.
    SoapTestServer server;
    // A throwaway server, answerer and owner run the password change once, so the baseline counts
    // taken in later tests already include those threads.
    server.answerReturn(QStringLiteral("ChgUserPwd"), Refusal);
    QVERIFY(pointServiceAt(server));
    DialogAnswerer answerer;
    std::vector<std::unique_ptr<QWidget>> owner;
    actions().value(QStringLiteral("password change")).run(owner);
}

void tst_UserLifetime::init()
{
    m_server = std::make_unique<SoapTestServer>();
    QVERIFY(pointServiceAt(*m_server));
}

void tst_UserLifetime::cleanup()
{
    m_server.reset();
}

void tst_UserLifetime::pageDeletedDuringItsCall_data()
{
    QTest::addColumn<QString>("action");
    // One data row per action, named after the action.
    for (const QString &name : actions().keys()) {
        // The registration belongs to no page.
        if (name != QLatin1String("registration"))
            QTest::newRow(qPrintable(name)) << name;
    }
}

void tst_UserLifetime::pageDeletedDuringItsCall()
{
    QFETCH(QString, action);
    const Action chosen = actions().value(action);
    for (const QString &method : chosen.methods)
        m_server->answerStall(method);
    // The baseline thread count that waitForThreads must return to after the deletion.
    const int threads = LifetimeProbe::threadCount();

    DialogAnswerer answerer;
    std::vector<std::unique_ptr<QWidget>> owner;
    const LifetimeProbe::Outcome outcome = LifetimeProbe::run(
        [&] { chosen.run(owner); },
        [&] {
            // The deletion may happen only after one of the action's methods has reached the
            // server, so the page is really mid-call.
            for (const auto &request : m_server->requests()) {
                if (chosen.methods.contains(request.method))
                    return true;
            }
            return false;
        },
        [&] { owner.clear(); }, [&] { return m_server->requests().size(); },
        LifetimeProbe::Ending::Deadline);

    QVERIFY2(outcome.fault().isEmpty(), qPrintable(outcome.fault()));
    // Nothing about the page that went is shown.
    QCOMPARE(answerer.answered(), 0);
    QVERIFY(LifetimeProbe::waitForThreads(threads));
}

void tst_UserLifetime::pageDeletedWhileItsDialogIsOpen_data()
{
    QTest::addColumn<QString>("opener");
    QTest::addColumn<QString>("services"); // the service list's reply
    QTest::addColumn<bool>("confirmFirst"); // the question before the dialog is answered Yes
    QTest::addColumn<bool>("answerAfter"); // the dialog, left open by the deletion, is answered Yes
    // Code 3 with no confirmation: the handler deletes the form at the question box, then clicks
    // Yes on that box once the form is gone.
    QTest::newRow("service question") << "service question" << closedService("3") << false << true;
    // Code 1 answered Yes: the handler runs on the opening dialog that follows the question and
    // leaves it unanswered.
    QTest::newRow("service opening dialog") << "service opening dialog" << closedService("1") << true << false;
    QTest::newRow("password dialog of the status panel") << "password dialog of the status panel" << QString()
                                                         << false << false;
    QTest::newRow("password changed notice") << "password changed notice" << QString() << false << false;
    QTest::newRow("sign-up dialog of the sign-in") << "sign-up dialog of the sign-in" << QString() << false << false;
}

void tst_UserLifetime::pageDeletedWhileItsDialogIsOpen()
{
    QFETCH(QString, opener);
    QFETCH(QString, services);
    QFETCH(bool, confirmFirst);
    QFETCH(bool, answerAfter);
    m_server->answerReturn(QStringLiteral("GetUserSSO"), services);
    m_server->answerReturn(QStringLiteral("ChgUserPwd"), QStringLiteral("{\"rtnCode\":1,\"rtnMemo\":\"ok\"}"));
    const Opener chosen = openers().value(opener);
    // The QPointer turns null once the widget is deleted, which the check after open relies on.
    QPointer<QWidget> owner = chosen.make();
    // Requests sent while building the widget are counted as the baseline.
    const int requests = m_server->requests().size();

    DialogAnswerer answerer;
    if (confirmFirst)
        answerer.pressButton(QDialogButtonBox::Yes);
    answerer.handle([&owner, answerAfter](QWidget *dialog) {
        // A box of no parent stays: the answer comes after the widget went.
        const QPointer<QMessageBox> box = qobject_cast<QMessageBox *>(dialog);
        // The widget is deleted while its dialog is still on screen.
        delete owner.data();
        if (answerAfter && box)
            box->button(QMessageBox::Yes)->click();
    });
    chosen.open(owner);
    // open returns only after the handler has run, so the widget is gone by now.
    QVERIFY(!owner);
    // The wait gives anything the late answer sets off time to run before the counts are checked.
    QTest::qWait(200);
    // One answer for the handler, plus one when the question was first answered Yes.
    QCOMPARE(answerer.answered(), int(confirmFirst) + 1);
    QVERIFY(!QApplication::activeModalWidget());
    // Nothing more is asked for the widget that went.
    QCOMPARE(m_server->requests().size(), requests + (opener == QLatin1String("password changed notice") ? 1 : 0));
}

void tst_UserLifetime::accountDialogDeletedDuringItsCalls_data()
{
    QTest::addColumn<QString>("method");
    QTest::newRow("profile") << "GetHvUserInfo";
    QTest::newRow("service list") << "GetUserSSO";
}

// The account dialog asks for the profile, then for the service list, in turn.
void tst_UserLifetime::accountDialogDeletedDuringItsCalls()
{
    QFETCH(QString, method);
    m_server->answerReturn(QStringLiteral("GetHvUserInfo"), Refusal);
    m_server->answerReturn(QStringLiteral("GetUserSSO"), Refusal);
    // Both calls are refused, and only the chosen one stalls, so with the service list chosen, the
    // profile call finishes first and the dialog goes on to the stalled list call.
    m_server->answerStall(method);
    const int threads = LifetimeProbe::threadCount();
    DialogAnswerer answerer;
    auto dialog = std::make_unique<DialogAccountInfo>();
    dialog->show();
    const LifetimeProbe::Outcome outcome = LifetimeProbe::run(
        [&] { dialog->setAccountInfo({{"usercode", "abc"}, {"ssohash", "h1"}}); },
        [&] {
            for (const auto &request : m_server->requests()) {
                if (request.method == method)
                    return true;
            }
            return false;
        },
        [&] { dialog.reset(); }, [&] { return m_server->requests().size(); },
        LifetimeProbe::Ending::Deadline);
    QVERIFY2(outcome.fault().isEmpty(), qPrintable(outcome.fault()));
    // Neither the refused call nor the deletion shows a box.
    QCOMPARE(answerer.answered(), 0);
    QVERIFY(LifetimeProbe::waitForThreads(threads));
}

KOV_WIDGET_TEST_MAIN(tst_UserLifetime)
#include "tst_UserLifetime.moc"
