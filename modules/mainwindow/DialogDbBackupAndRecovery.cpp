#include "DialogDbBackupAndRecovery.h"
#include "ui_DialogDbBackupAndRecovery.h"

#include "BackupArchive.h"
#include "BackupWorker_p.h"
#include "DatabaseFiles.h"
#include "RestoreArchive.h"
#include "RestoreWorker_p.h"
#include "ThreadRelease_p.h"

#include <database/DatabaseFileCheck.h>
#include <database/KOVDataBase.h>
#include <database/LetGoThreads.h>
#include <database/TempFolder.h>
#include <shared/common/ModalFileDialog.h>
#include <shared/common/StartFolder.h>

#include <QCoreApplication>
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
// nothing, or is held at the application's end (LetGoThreads). A restore is not waited for: a
// stopped one stages nothing, wherever it stands, and the window answers at once.
constexpr int kStopWaitMs = 2000;

const QString kBackupExtension = QStringLiteral(".bak");

// The restore lists "*.bak" files only: a backup's name always ends so, even after an extension
// the user typed ("bk.old" is saved as "bk.old.bak").
QString backupName(const QString &chosen)
{
    return chosen.endsWith(kBackupExtension, Qt::CaseInsensitive) ? chosen : chosen + kBackupExtension;
}

QString failureText(const BackupArchive::Result &result)
{
    switch (result.failure) {
    case BackupArchive::Failure::TempFolder:
        return QStringLiteral("数据备份失败：临时文件夹 %1 空间不足或无法写入！").arg(result.where);
    case BackupArchive::Failure::TargetFolder:
        return QStringLiteral("数据备份失败：文件夹 %1 空间不足或无法写入！").arg(result.where);
    case BackupArchive::Failure::NameTooLong:
        return QStringLiteral("数据备份失败：文件名或路径太长，无法写入 %1！").arg(result.where);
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
    stopWorkers();
    delete m_ui;
}

void DialogDbBackupAndRecovery::done(int result)
{
    // Closing the dialog ends a backup or a restore in progress: no archive is left, nothing
    // staged.
    stopWorkers();
    QDialog::done(result);
}

void DialogDbBackupAndRecovery::on_pushButtonBackup_clicked()
{
    // The name gets its ".bak" here, so the file dialog's question before replacing a file
    // would name another: the question is asked once the name is whole.
    const QPointer<DialogDbBackupAndRecovery> self(this);
    const QString chosen = ModalFileDialog::saveFileName(this, QStringLiteral("备份文件"), startFolder(),
                                                         tr("Backup Files (*.bak)"), QFileDialog::DontConfirmOverwrite);
    if (!self || chosen.isEmpty())
        return;
    const QString name = backupName(chosen);
    if (QFileInfo::exists(name)) {
        const QMessageBox::StandardButton answer = QMessageBox::warning(
            this, QStringLiteral("备份文件"),
            QCoreApplication::translate("QFileDialog", "%1 already exists.\nDo you want to replace it?")
                .arg(QFileInfo(name).fileName()),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (!self || answer != QMessageBox::Yes)
            return;
    }
    StartFolder::rememberExport(QFileInfo(name).absolutePath());

    QStringList files;
    for (const QString &database : DatabaseFiles::names())
        files.append(DatabaseFiles::live(database));

    // Written on a thread of its own: the dialog answers meanwhile, and its close ends it.
    m_backup = new BackupWorker(name, files, DatabaseFileCheck::connectionPassword());
    startWorker(m_backup, &DialogDbBackupAndRecovery::backupEnded);
}

void DialogDbBackupAndRecovery::startWorker(QThread *worker, void (DialogDbBackupAndRecovery::*ended)())
{
    LetGoThreads::add(worker);
    // A worker stopped at the close may tell of its end after it.
    connect(worker, &QThread::finished, this, [this, worker, ended] {
        if (worker == m_backup || worker == m_restore)
            (this->*ended)();
    });
    showBusy();
    worker->start();
}

void DialogDbBackupAndRecovery::backupEnded()
{
    // Told as its run ends, a moment before the thread does.
    m_backup->wait();
    const BackupArchive::Result result = m_backup->result();
    delete m_backup;
    m_backup = nullptr;
    showBusy();
    if (result.failure == BackupArchive::Failure::None)
        QMessageBox::information(this, QStringLiteral("提示"), QStringLiteral("数据备份成功！"),
                                 QMessageBox::Ok);
    else
        QMessageBox::critical(this, QStringLiteral("提示"), failureText(result), QMessageBox::Ok);
}

void DialogDbBackupAndRecovery::showBusy()
{
    const bool busy = m_backup || m_restore;
    setCursor(busy ? Qt::WaitCursor : Qt::ArrowCursor);
    m_ui->pushButtonBackup->setText(m_backup ? QStringLiteral("正在备份...") : QStringLiteral("备份..."));
    m_ui->pushButtonRecovery->setText(m_restore ? QStringLiteral("正在恢复...") : QStringLiteral("恢复..."));
    m_ui->pushButtonBackup->setEnabled(!busy);
    m_ui->pushButtonRecovery->setEnabled(!busy);
}

void DialogDbBackupAndRecovery::stopWorkers()
{
    if (!m_backup && !m_restore)
        return;
    if (m_backup) {
        m_backup->requestInterruption();
        ThreadRelease::release(m_backup, QDeadlineTimer(kStopWaitMs));
    }
    if (m_restore) {
        m_restore->requestInterruption();
        ThreadRelease::release(m_restore, QDeadlineTimer(0));
    }
    m_backup = nullptr;
    m_restore = nullptr;
    showBusy();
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
    const QString temp = TempFolder::path();
    if (temp.isEmpty()) {
        showRestoreResult(false);
        return;
    }

    // Read on a thread of its own: the dialog answers meanwhile, and its close ends it with
    // nothing staged.
    m_restore = new RestoreWorker(name, extractionFolder(temp), DatabaseFileCheck::connectionPassword());
    startWorker(m_restore, &DialogDbBackupAndRecovery::restoreEnded);
}

void DialogDbBackupAndRecovery::restoreEnded()
{
    // Told as its run ends, a moment before the thread does.
    m_restore->wait();
    const bool staged = m_restore->staged();
    delete m_restore;
    m_restore = nullptr;
    showBusy();
    showRestoreResult(staged);
}

void DialogDbBackupAndRecovery::showRestoreResult(bool staged)
{
    if (staged)
        QMessageBox::information(this, QStringLiteral("提示"),
                                 QStringLiteral("数据恢复成功，请重新启动程序后生效！"),
                                 QMessageBox::Ok);
    else
        QMessageBox::critical(this, QStringLiteral("提示"), QStringLiteral("数据恢复失败！"),
                              QMessageBox::Ok);
}

QString DialogDbBackupAndRecovery::extractionFolder(const QString &temp)
{
    return temp + QStringLiteral("/dbbak");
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
    return RestoreArchive::stage(path, extractionFolder(temp), DatabaseFileCheck::connectionPassword());
}
