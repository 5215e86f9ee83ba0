#include "FormUpload.h"
#include "ui_FormUpload.h"

#include "constants.h"

#include <base/DebugLine.h>
#include <database/KOVDataBase.h>
#include <shared/common/StartFolder.h>
#include <vornlink/RespGetUserSHKJServiceInfo.h>
#include <vornlink/VornLink2.h>

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

using namespace RiddleConstants;

FormUpload::FormUpload(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::FormUpload)
    , m_quotaTimer(new QTimer)
{
    ui->setupUi(this);
    m_quotaTimer->setInterval(100);
    m_quotaTimer->stop();
    connect(m_quotaTimer, &QTimer::timeout, this, &FormUpload::onTimeOut);
    resetFields();
}

FormUpload::~FormUpload()
{
    m_quotaTimer->stop();
    delete m_quotaTimer;
    delete ui;
    DebugLine::write(QStringLiteral("FormRiddle.FormUpload Destroyed."));
}

void FormUpload::setAccountInfo(QMap<QString, QString> accountInfo)
{
    m_accountInfo = accountInfo;
    m_quotaTimer->start(100);
}

void FormUpload::resetFields()
{
    ui->lineEditFilePath->clear();
    ui->lineEditMemo->clear();
    ui->lineEditFilePath->setReadOnly(true);
}

void FormUpload::onTimeOut()
{
    m_quotaTimer->stop();
    QPointer<FormUpload> guard(this);
    vorn::VornLink2 link(KOVDataBase::getVornHost(), QLatin1String(VornPort));
    const vorn::RespGetUserSHKJServiceInfo reply(
        link.getUserSHKJServiceInfo(m_accountInfo.value(QLatin1String(SsoHashKey))));
    // The form may have been closed while the call waited.
    if (!guard)
        return;
    if (reply.getRtnCode() != 1) {
        ui->labelTip->setText(QStringLiteral("<font color=red>无法获取实号快检的资费信息，错误原因：%1</font>")
                                  .arg(reply.getRtnMemo()));
        return;
    }
    const double maxW = reply.getShkjDayMaxSubmitHmzs().toDouble() / 10000;
    const double doneW = reply.getShkjDaySubmitHmzs().toDouble() / 10000;
    const double left = maxW - doneW;
    if (left <= 0)
        ui->pushButtonSubmit->setEnabled(false);
    ui->labelTip->setText(QStringLiteral("<font color=red>本日最大可提交%1万，已累计提交%2万，还可提交%3万</font>")
                              .arg(QString::number(maxW, 'g', 6), QString::number(doneW, 'g', 6),
                                   QString::number(left, 'g', 6)));
}

void FormUpload::on_pushButtonOpen_clicked()
{
    const QString folder = StartFolder::forImport();
    // Patterns are separated by blanks: Qt would read "*.txt;*.zip" as one pattern.
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("打开文件"), folder,
                                                      QStringLiteral("Text Files;Zip File (*.txt *.zip *.7z *.rar)"));
    if (path.isEmpty())
        return;
    const QFileInfo file(path);
    KOVDataBase::updateImportDir(file.absolutePath());
    const QString suffix = file.suffix();
    if (suffix == QLatin1String("zip") || suffix == QLatin1String("rar") || suffix == QLatin1String("7z"))
        QMessageBox::information(this, QStringLiteral("提示"),
                                 QStringLiteral("您选择的是压缩文件，上传完毕后将被整合成一个文件！"), QMessageBox::Ok);
    resetFields();
    ui->lineEditFilePath->setText(path);
}

void FormUpload::on_pushButtonSubmit_clicked()
{
    const QString path = ui->lineEditFilePath->text();
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        QMessageBox::critical(this, QStringLiteral("提示"), QStringLiteral("文件不存在！"), QMessageBox::Ok);
        return;
    }
    const QString fileType = ui->radioButtonSeg->isChecked() ? QStringLiteral("2") : QStringLiteral("1");
    KOVDataBase::addFileUpload(QLatin1String(ModuleId), QString(QLatin1String(ClientId)), m_accountInfo.value(QLatin1String(UserCodeKey)),
                               QFileInfo(path).fileName(), path, fileType, QStringLiteral("1"),
                               ui->lineEditMemo->text());
    emit dataUpdated();
    emit buttonCloseClicked();
}

void FormUpload::on_pushButtonClose_clicked()
{
    emit buttonCloseClicked();
}
