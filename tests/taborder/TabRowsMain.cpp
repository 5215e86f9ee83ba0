#include "TabRow.h"

#include <mainwindow/DialogAbout_p.h>
#include <mainwindow/DialogDbBackupAndRecovery.h>
#include <mainwindow/DialogUpdateSeg_p.h>
#include <mainwindow/MainWindow.h>

#include <database/KOVDataBase.h>

#include <HttpTestServer.h>
#include <SoapTestServer.h>
#include <SqlTestHelpers.h>

#include <QToolBar>
#include <QToolButton>
#include <QtTest>

#include <memory>

using TabRows::chain;
using TabRows::make;

namespace {

// The quick check's page shown, as after a click on its tool bar button, the focus on it.
void showQuickCheck(QWidget *window)
{
    QToolButton *pageButton = nullptr;
    for (QToolButton *button : window->findChild<QToolBar *>()->findChildren<QToolButton *>()) {
        if (button->text() == QStringLiteral("实号快检"))
            pageButton = button;
    }
    QVERIFY(pageButton);
    QTest::mouseClick(pageButton, Qt::LeftButton);
    QVERIFY(pageButton->isChecked());
    pageButton->setFocus(Qt::TabFocusReason);
}

} // namespace

QVector<TabRow> tabRows()
{
    // Nothing answers the application host; the services answer at a test server.
    SqlTest::setConfig(QStringLiteral("appconfig_url"), HttpTestServer::refusedUrl(QStringLiteral("/a.xml")));
    // The rows' windows keep the server.
    const auto server = std::make_shared<SoapTestServer>();
    qputenv("KOV_SERVICE_PORT", QByteArray::number(server->port()));
    KOVDataBase::updateClientConfig({}, QStringLiteral("127.0.0.1"), QStringLiteral("86"));
    SqlTest::setConfig(QStringLiteral("sso_host"), QStringLiteral("127.0.0.1"));
    SqlTest::setConfig(QStringLiteral("vorn_host"), QStringLiteral("127.0.0.1"));
    server->answerReturn(QStringLiteral("chkBaseSegVersion"), QStringLiteral("{\"rtnCode\":0,\"rtnMemo\":\"m\"}"));

    const auto newWindow = [server] { return new MainWindow(false); };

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
        {QStringLiteral("DialogAbout"), make<DialogAbout>(),
         chain("buttonBox/确定 buttonBox/取消 pushButtonUpdateConfig pushButtonDb")},
        {QStringLiteral("DialogDbBackupAndRecovery"), make<DialogDbBackupAndRecovery>(),
         chain("pushButtonBackup pushButtonRecovery"), {}, {}, chain("pushButtonBackup pushButtonRecovery")},
        {QStringLiteral("DialogUpdateSeg"), make<DialogUpdateSeg>(),
         chain("pushButtonHide")},
    };
}
