#include "FormUpload.h"
#include "ui_FormUpload.h"

#include "constants.h"

#include <base/DebugLine.h>
#include <database/KOVDataBase.h>
#include <shared/numcheck/ImportFiles.h>

#include <QFileInfo>
#include <QMessageBox>

namespace {

const char kNumberFile[] = "1";
const char kSegmentFile[] = "2";
const char kTaskType[] = "1";

} // namespace

FormUpload::FormUpload(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::FormUpload)
{
    ui->setupUi(this);
    clearInput();
}

FormUpload::~FormUpload()
{
    delete ui;
    DebugLine::write(QStringLiteral("FormWool.FormUpload Destroyed."));
}

void FormUpload::setUserCode(QString userCode)
{
    m_userCode = userCode;
}

void FormUpload::clearInput()
{
    ui->lineEditFilePath->clear();
    ui->lineEditMemo->clear();
    ui->lineEditFilePath->setReadOnly(true);
}

void FormUpload::on_pushButtonClose_clicked()
{
    emit buttonCloseClicked();
}

void FormUpload::on_pushButtonOpen_clicked()
{
    const QString path = numcheckshared::ImportFiles::chooseUploadFile(this);
    if (path.isEmpty())
        return;
    clearInput();
    ui->lineEditFilePath->setText(path);
}

void FormUpload::on_pushButtonSubmit_clicked()
{
    const QString path = ui->lineEditFilePath->text();
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        QMessageBox::critical(this, QStringLiteral("提示"), QStringLiteral("文件不存在！"));
        return;
    }
    const QString fileType = QLatin1String(ui->radioButtonSeg->isChecked() ? kSegmentFile : kNumberFile);
    KOVDataBase::addFileUpload(QLatin1String(WoolConstants::ModuleId), WoolConstants::noClientId(),
                               WoolConstants::nonNull(m_userCode), QFileInfo(path).fileName(), path, fileType,
                               QLatin1String(kTaskType), ui->lineEditMemo->text());
    emit dataUpdated();
    emit buttonCloseClicked();
}
