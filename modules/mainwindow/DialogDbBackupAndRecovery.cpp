#include "DialogDbBackupAndRecovery.h"
#include "ui_DialogDbBackupAndRecovery.h"

#include "BackupArchive.h"
#include "DatabaseFiles.h"
#include "RestoreArchive.h"

#include <database/DatabaseFileCheck.h>
#include <database/KOVDataBase.h>
#include <database/TempFolder.h>
#include <shared/common/ModalFileDialog.h>
#include <shared/common/StartFolder.h>

#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>

namespace {

QString startFolder()
{
    return StartFolder::forExport();
}

} // namespace

DialogDbBackupAndRecovery::DialogDbBackupAndRecovery(QWidget *parent)
    : QDialog(parent)
    , m_ui(new Ui::DialogDbBackupAndRecovery)
{
    m_ui->setupUi(this);
}

DialogDbBackupAndRecovery::~DialogDbBackupAndRecovery()
{
    delete m_ui;
}

void DialogDbBackupAndRecovery::on_pushButtonBackup_clicked()
{
    // The restore lists "*.bak" only: a name typed without an extension gets it.
    const QPointer<DialogDbBackupAndRecovery> self(this);
    const QString name = ModalFileDialog::saveFileName(this, QStringLiteral("备份文件"), startFolder(),
                                                       tr("Backup Files (*.bak)"));
    if (!self || name.isEmpty())
        return;
    StartFolder::rememberExport(QFileInfo(name).absolutePath());

    QStringList files;
    for (const QString &database : DatabaseFiles::names())
        files.append(DatabaseFiles::live(database));

    setCursor(Qt::WaitCursor);
    if (archiveFiles(name, files))
        QMessageBox::information(this, QStringLiteral("提示"), QStringLiteral("数据备份成功！"),
                                 QMessageBox::Ok);
    else
        QMessageBox::critical(this, QStringLiteral("提示"), QStringLiteral("数据备份失败！"),
                              QMessageBox::Ok);
    if (self)
        setCursor(Qt::ArrowCursor);
}

void DialogDbBackupAndRecovery::on_pushButtonRecovery_clicked()
{
    const QString name = ModalFileDialog::openFileName(this, QStringLiteral("恢复文件"), startFolder(),
                                                       tr("Backup Files (*.bak)"));
    if (name.isEmpty())
        return;
    QPointer<DialogDbBackupAndRecovery> self(this);
    const QMessageBox::StandardButton answer = QMessageBox::question(
        this, QStringLiteral("确认"), QStringLiteral("确定进行数据恢复吗？"),
        QMessageBox::Yes | QMessageBox::No);
    if (!self || answer != QMessageBox::Yes)
        return;

    if (restoreFromArchive(name))
        QMessageBox::information(this, QStringLiteral("提示"),
                                 QStringLiteral("数据恢复成功，请重新启动程序后生效！"),
                                 QMessageBox::Ok);
    else
        QMessageBox::critical(this, QStringLiteral("提示"), QStringLiteral("数据恢复失败！"),
                              QMessageBox::Ok);
}

bool DialogDbBackupAndRecovery::archiveFiles(const QString &path, const QStringList &files)
{
    // Reported done only when every file is in the archive whole: a file read while another
    // program wrote it, zipped as it lay, would be damaged.
    return BackupArchive::write(path, files, DatabaseFileCheck::connectionPassword());
}

bool DialogDbBackupAndRecovery::restoreFromArchive(const QString &path)
{
    const QString temp = TempFolder::path();
    if (temp.isEmpty())
        return false;
    return RestoreArchive::stage(path, temp + QStringLiteral("/dbbak"),
                                 DatabaseFileCheck::connectionPassword());
}
