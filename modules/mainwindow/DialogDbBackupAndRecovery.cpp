#include "DialogDbBackupAndRecovery.h"
#include "ui_DialogDbBackupAndRecovery.h"

#include "BackupArchive.h"
#include "BackupWorker_p.h"
#include "DatabaseFiles.h"
#include "RestoreArchive.h"
#include "ThreadRelease_p.h"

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

// The dialog's wait for the backup at its close: the backup stops within a block of its copies
// or its archive, or once the check of a copy in progress has ended (some 1.3 s for a user
// database of 200 MB on a loaded machine); one still running then ends on its own, leaving
// nothing.
constexpr int kStopWaitMs = 2000;

QString failureText(const BackupArchive::Result &result)
{
    switch (result.failure) {
    case BackupArchive::Failure::TempFolder:
        return QStringLiteral("数据备份失败：临时文件夹 %1 空间不足或无法写入！").arg(result.where);
    case BackupArchive::Failure::TargetFolder:
        return QStringLiteral("数据备份失败：文件夹 %1 空间不足或无法写入！").arg(result.where);
    case BackupArchive::Failure::Database:
        if (!result.where.isEmpty())
            return QStringLiteral("数据备份失败：数据库文件 %1 无法完整读取！").arg(result.where);
        break;
    case BackupArchive::Failure::None:
    case BackupArchive::Failure::Stopped:
        break;
    }
    return QStringLiteral("数据备份失败！");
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
    stopBackup();
    delete m_ui;
}

void DialogDbBackupAndRecovery::done(int result)
{
    // Closing the dialog ends a backup in progress: no archive is left.
    stopBackup();
    QDialog::done(result);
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

    // Written on a thread of its own: the dialog answers meanwhile, and its close ends it.
    BackupWorker *backup = new BackupWorker(name, files, DatabaseFileCheck::connectionPassword());
    m_backup = backup;
    // A backup stopped at the close may tell of its end after it.
    connect(backup, &QThread::finished, this, [this, backup] {
        if (backup == m_backup)
            backupEnded();
    });
    showBackingUp(true);
    backup->start();
}

void DialogDbBackupAndRecovery::backupEnded()
{
    // Told as its run ends, a moment before the thread does.
    m_backup->wait();
    const BackupArchive::Result result = m_backup->result();
    delete m_backup;
    m_backup = nullptr;
    showBackingUp(false);
    if (result.failure == BackupArchive::Failure::None)
        QMessageBox::information(this, QStringLiteral("提示"), QStringLiteral("数据备份成功！"),
                                 QMessageBox::Ok);
    else
        QMessageBox::critical(this, QStringLiteral("提示"), failureText(result), QMessageBox::Ok);
}

void DialogDbBackupAndRecovery::showBackingUp(bool backingUp)
{
    setCursor(backingUp ? Qt::WaitCursor : Qt::ArrowCursor);
    m_ui->pushButtonBackup->setText(backingUp ? QStringLiteral("正在备份...") : QStringLiteral("备份..."));
    m_ui->pushButtonBackup->setEnabled(!backingUp);
    m_ui->pushButtonRecovery->setEnabled(!backingUp);
}

void DialogDbBackupAndRecovery::stopBackup()
{
    if (!m_backup)
        return;
    m_backup->requestInterruption();
    ThreadRelease::release(m_backup, QDeadlineTimer(kStopWaitMs));
    m_backup = nullptr;
    showBackingUp(false);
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
    return BackupArchive::write(path, files, DatabaseFileCheck::connectionPassword()).failure
           == BackupArchive::Failure::None;
}

bool DialogDbBackupAndRecovery::restoreFromArchive(const QString &path)
{
    const QString temp = TempFolder::path();
    if (temp.isEmpty())
        return false;
    return RestoreArchive::stage(path, temp + QStringLiteral("/dbbak"),
                                 DatabaseFileCheck::connectionPassword());
}
