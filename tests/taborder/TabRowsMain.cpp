#include "TabRow.h"

#include <mainwindow/DialogAbout_p.h>
#include <mainwindow/DialogDbBackupAndRecovery.h>
#include <mainwindow/DialogUpdateSeg_p.h>
#include <mainwindow/MainWindow.h>
#include <numcheck/FormNumCheck.h>
#include <quickcheck/FormRiddle.h>
#include <selfselect/FormZxsh.h>

#include <core/widgets/CacheWebView.h>
#include <database/KOVDataBase.h>

#include <HttpTestServer.h>
#include <SoapTestServer.h>
#include <SqlTestHelpers.h>
#include <TestBound.h>

#include <QToolBar>
#include <QToolButton>
#include <QtTest>

#include <memory>

using TabRows::chain;
using TabRows::make;

namespace {

// The page of the tool bar button named title shown, as after a click on the button, the
// focus on it.
void showPage(QWidget *window, const QString &title)
{
    QToolButton *pageButton = nullptr;
    for (QToolButton *button : window->findChild<QToolBar *>()->findChildren<QToolButton *>()) {
        if (button->text() == title)
            pageButton = button;
    }
    QVERIFY2(pageButton, qPrintable(title));
    QTest::mouseClick(pageButton, Qt::LeftButton);
    QVERIFY(pageButton->isChecked());
    pageButton->setFocus(Qt::TabFocusReason);
}

void showQuickCheck(QWidget *window)
{
    showPage(window, QStringLiteral("实号快检"));
}

// Serves a page with links at path; the rows' windows keep the server.
std::shared_ptr<HttpTestServer> servePanelPage(const QString &path)
{
    auto server = std::make_shared<HttpTestServer>();
    server->serve(path, "<html><body><p><a href=\"http://pay.example/charge.html\">账户充值</a></p>"
                        "<p><a href=\"http://pay.example/help.html\">使用帮助</a></p></body></html>");
    return server;
}

// Waits until the web panel of page shows the page at path and takes the focus.
void waitForPanel(QWidget *page, const QString &path)
{
    QVERIFY(page);
    auto *panel = page->findChild<CacheWebView *>();
    QVERIFY(panel);
    KOV_TRY_VERIFY(panel->url().path() == path && panel->focusPolicy() != Qt::NoFocus);
}

// The window signed on, the page of the tool bar button named title shown once its web panel
// shows the account service's page.
template <typename Page>
std::function<void(QWidget *)> signOnAndShow(const QString &title)
{
    return [title](QWidget *window) {
        static_cast<MainWindow *>(window)->onSSOLoginSucceed(
            {{QStringLiteral("usercode"), QStringLiteral("u1")}, {QStringLiteral("ssohash"), QStringLiteral("S-1")}});
        waitForPanel(window->findChild<Page *>(), QStringLiteral("/sso/account.html"));
        showPage(window, title);
    };
}

} // namespace

QVector<TabRow> tabRows()
{
    // Nothing answers the application host; the services answer at a test server.
    SqlTest::setConfig(QStringLiteral("appconfig_url"), HttpTestServer::refusedUrl(QStringLiteral("/a.xml")));
    // The rows' windows keep the server.
    const auto server = std::make_shared<SoapTestServer>();
    qputenv("KOV_SERVICE_PORT", QByteArray::number(server->port()));
    // The number check's first provider shows its notice page, a signed-on page the account
    // service's page.
    const auto notice = servePanelPage(QStringLiteral("/notice.html"));
    const auto accountPage = servePanelPage(QStringLiteral("/sso/account.html"));
    SqlTest::setConfig(QStringLiteral("sso_account_url"), accountPage->url(QStringLiteral("/sso/account.html")));
    if (!KOVDataBase::updateClientConfig({{QStringLiteral("tekh"),
                                      {QStringLiteral("T"), notice->url(QStringLiteral("/notice.html")),
                                       QStringLiteral("127.0.0.1"), QString::number(server->port())}}},
                                    QStringLiteral("127.0.0.1"), QStringLiteral("86")))
        QTest::qFail("an arrangement was not stored", __FILE__, __LINE__);
    SqlTest::setConfig(QStringLiteral("sso_host"), QStringLiteral("127.0.0.1"));
    SqlTest::setConfig(QStringLiteral("vorn_host"), QStringLiteral("127.0.0.1"));
    server->answerReturn(QStringLiteral("chkBaseSegVersion"), QStringLiteral("{\"rtnCode\":0,\"rtnMemo\":\"m\"}"));

    const auto newWindow = [server] { return new MainWindow(false); };
    const auto signedOnWindow = [server, accountPage] { return new MainWindow(false); };
    const auto noticeWindow = [server, notice] { return new MainWindow(false); };

    return {
        {QStringLiteral("MainWindow"), newWindow,
         chain("toolBar/Halvane toolBar/登录 toolBar/用户注册 "
               "importFilePB pushButtonHelpme sortPB noorderPB removeDuplicatesPB blacklistPB "
               "removeNotPhonePB copyPB pastePB clearoriPB comparePB "
               "upByValuePB downByValuePB upByComboPB downByComboPB upByTypePB downByTypePB "
               "upAllPB downAllPB "
               "sort2PB dissort2PB blacklist2PB removeDuplicate2PB pushButtonCopy2 cleardestPB "
               "destRB exportBySegmentPB exportByTimesPB exportByRegionPB exportByCorpPB "
               "exportByBatchPB exportByALLPB")},
        {QStringLiteral("MainWindow, 实号快检"), newWindow,
         chain("toolBar/实号快检 toolBar/登录 toolBar/用户注册 "
               "FormAccountInfo/pushButtonLogin "
               "FormShkjFinished/checkBox FormShkjFinished/radioButtonAll pushButtonUpload "
               "FormShkjFinished/pushButtonDel "
               "FormShkjFinished/pushButtonDownload"), showQuickCheck},
        // Signed on, the strip's buttons on the left, the records below them, then the web panel
        // on the right, its links one stop (the walk passes them in one).
        {QStringLiteral("MainWindow, 实号快检, signed on"), signedOnWindow,
         chain("toolBar/实号快检 toolBar/注销 toolBar/账户信息 "
               "FormAccountInfo/pushButtonCharge FormAccountInfo/pushButtonRefreshUserState "
               "FormShkjFinished/checkBox FormShkjFinished/radioButtonAll pushButtonUpload "
               "FormShkjFinished/pushButtonDel "
               "FormShkjFinished/pushButtonDownload "
               "FormRiddle/FormAd"), signOnAndShow<FormRiddle>(QStringLiteral("实号快检"))},
        {QStringLiteral("MainWindow, 实号快拣, signed on"), signedOnWindow,
         chain("toolBar/实号快‘拣’ toolBar/注销 toolBar/账户信息 "
               "pushButtonDetail FormAccountInfo/pushButtonCharge FormAccountInfo/pushButtonRefreshUserState "
               "pushButtonFree "
               "FormZxsh/tabWidget "
               "FormShkjFree/checkBox FormShkjFree/radioButtonAll "
               "FormShkjFree/pushButtonQuery FormShkjFree/pushButtonDel pushButtonBatchDown "
               "FormZxsh/FormAd"), signOnAndShow<FormZxsh>(QStringLiteral("实号快‘拣’"))},
        // The tab's widgets come before the panel beside the tabs.
        {QStringLiteral("MainWindow, 智能号码检测"), noticeWindow,
         chain("toolBar/智能号码检测 toolBar/登录 toolBar/用户注册 "
               "FormAccountInfo/pushButtonLogin "
               "FormNumCheck/tabWidget "
               "FormBzjcUpload/checkBox FormBzjcUpload/pushButtonAddFile FormBzjcUpload/pushButtonDel "
               "FormNumCheck/FormAd"), [](QWidget *window) {
             waitForPanel(window->findChild<FormNumCheck *>(), QStringLiteral("/notice.html"));
             showPage(window, QStringLiteral("智能号码检测"));
         }},
        {QStringLiteral("DialogAbout"), make<DialogAbout>(),
         chain("buttonBox/确定 buttonBox/取消 pushButtonUpdateConfig pushButtonDb")},
        {QStringLiteral("DialogDbBackupAndRecovery"), make<DialogDbBackupAndRecovery>(),
         chain("pushButtonBackup pushButtonRecovery"), {}, {}, chain("pushButtonBackup pushButtonRecovery")},
        {QStringLiteral("DialogUpdateSeg"), make<DialogUpdateSeg>(),
         chain("pushButtonHide")},
    };
}
