/*
 * Fills the about dialog from the database's product name, app and segment versions, and website
 * settings, plus the embedded about text. One button refreshes both server-parameter groups on the
 * GUI thread under a wait cursor. Another button opens the backup dialog modally. A clicked link
 * is written to the debug line without its password and then handed to the browser opener.
 */
#include "DialogAbout_p.h"
#include "ui_DialogAbout.h"

#include "DialogDbBackupAndRecovery.h"
#include "SysParamRefresh_p.h"

#include <base/DebugLine.h>
#include <core/widgets/BrowserLink.h>
#include <database/KOVDataBase.h>
#include <shared/common/ServerMessage.h>

#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTextStream>
#include <QUrl>

DialogAbout::DialogAbout(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::DialogAbout)
{
    ui->setupUi(this);
    ui->buttonBox->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    ui->buttonBox->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    ui->lblAppName->setText(KOVDataBase::getProductName());
    ui->lblAppVersion->setText(QStringLiteral("软件版本：") + KOVDataBase::getAppVersion2());
    // The segment version is the service's text.
    ServerMessage::plain({ui->lblSegVersion});
    // The two numbers fill %1 and %2 in order; version "V1" with 300 segments gives
    // "号段版本：V1(共300个号段)".
    ui->lblSegVersion->setText(QStringLiteral("号段版本：%1(共%2个号段)")
                                   .arg(KOVDataBase::getSegVersion())
                                   .arg(KOVDataBase::getSegCount()));
    ui->labelIcon->setPixmap(QPixmap(QStringLiteral(":/kov.ico")));
    // The address and its title come from the configuration document: quoted and escaped, so
    // they stay one link with its own text.
    ui->labelWebsite->setText(QStringLiteral("<a href=\"%1\">%2</a>")
                                  .arg(KOVDataBase::getWebsiteUrl().toHtmlEscaped(),
                                       KOVDataBase::getWebsiteTitle().toHtmlEscaped()));
    connect(ui->labelWebsite, &QLabel::linkActivated, this, &DialogAbout::onLinkActivated);

    QFile about(QStringLiteral(":/about.txt"));
    if (about.open(QIODevice::ReadOnly)) {
        QTextStream stream(&about);
        ui->labelAbout->setText(stream.readAll());
        about.close();
        // The context-help button is removed only when the about resource opened; if it did not,
        // the label stays as designed and the button stays.
        setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    }
}

DialogAbout::~DialogAbout()
{
    delete ui;
}

void DialogAbout::onLinkActivated(QString url)
{
    // The link is the configuration document's: a password it carries stays out of the output.
    const QUrl link(url);
    DebugLine::write(QLatin1Char('"') + link.toString(QUrl::RemovePassword) + QLatin1Char('"'));
    BrowserLink::open(this, link, BrowserLink::Address::Shown);
}

void DialogAbout::on_pushButtonUpdateConfig_clicked()
{
    setCursor(Qt::WaitCursor);
    // Both refreshes run even when the first fails, and they block the GUI thread until they
    // return; only the wait cursor shows meanwhile.
    const bool vorn2 = updateVorn2SysParam();
    const bool sso = updateSsoSysParam();
    setCursor(Qt::ArrowCursor);
    // Success is reported only when both groups were updated.
    if (vorn2 && sso)
        QMessageBox::information(this, QStringLiteral("提示"), QStringLiteral("配置信息更新成功！"), QMessageBox::Ok);
    else
        QMessageBox::warning(this, QStringLiteral("提示"), QStringLiteral("配置信息未更新成功，请重试！"), QMessageBox::Ok);
}

void DialogAbout::on_pushButtonDb_clicked()
{
    // The dialog is modal and lives on the stack, so its close, which ends any backup or restore
    // it started, happens before this returns.
    DialogDbBackupAndRecovery dialog;
    dialog.exec();
}
