#include "DialogDbBackupAndRecovery.h"
#include "ui_DialogDbBackupAndRecovery.h"

#include "DatabaseFiles.h"
#include "StagedRestore.h"

#include <base/DebugLine.h>
#include <database/KOVDataBase.h>
#include <database/TempFolder.h>
#include <kovzip/UnZip.h>
#include <kovzip/Zip.h>
#include <shared/common/SaveTarget.h>
#include <shared/common/StartFolder.h>

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>

namespace {

// The three databases of one client: the segment and system files are some 20 MB, the user's
// file grows with lists and task records, far from this.
constexpr qint64 RestoreSizeLimit = qint64(4) * 1024 * 1024 * 1024;

QString startFolder()
{
    return StartFolder::forExport();
}

// Empties folder of the plain files an earlier restore left there, or creates it.
bool prepareExtractionFolder(const QString &folder)
{
    QDir dir(folder);
    if (!dir.exists())
        return dir.mkpath(QStringLiteral("."));
    const QFileInfoList files =
        dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo &file : files) {
        DebugLine::write(QStringLiteral("delete file : \"%1\"").arg(file.absoluteFilePath()));
        QFile::remove(file.absoluteFilePath());
    }
    return true;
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
    const QString name = QFileDialog::getSaveFileName(this, QStringLiteral("备份文件"), startFolder(),
                                                      tr("Backup Files (*.bak)"));
    if (name.isEmpty())
        return;
    KOVDataBase::updateExportDir(QFileInfo(name).absolutePath());

    QStringList files;
    for (const QString &database : DatabaseFiles::names())
        files.append(DatabaseFiles::live(database));

    QPointer<DialogDbBackupAndRecovery> self(this);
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
    const QString name = QFileDialog::getOpenFileName(this, QStringLiteral("恢复文件"), startFolder(),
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
    // A plain WriteOnly open would truncate the file chosen, destroying an earlier backup
    // even when this one then fails.
    if (!SaveTarget::probe(path))
        return false;
    Zip zip;
    if (zip.createArchive(path, true) != Zip::Ok)
        return false;
    // A worker's transaction could otherwise be half on disk while the files are read.
    const bool added = KOVDataBase::runExclusive(
        [&] { return zip.addFiles(files, Zip::AutoFull) == Zip::Ok; });
    if (!added) {
        zip.closeArchive();
        return false;
    }
    return zip.closeArchive() == Zip::Ok;
}

bool DialogDbBackupAndRecovery::restoreFromArchive(const QString &path)
{
    const QString temp = TempFolder::path();
    if (temp.isEmpty())
        return false;
    const QString folder = temp + QStringLiteral("/dbbak");
    if (!prepareExtractionFolder(folder))
        return false;

    UnZip unzip;
    // A backup holds the user's own databases, which outgrow the services' archives; the
    // limit still keeps a wrong file from filling the disk.
    unzip.setSizeLimit(RestoreSizeLimit);
    const UnZip::ErrorCode opened = unzip.openArchive(path);
    if (opened != UnZip::Ok) {
        DebugLine::write(QStringLiteral("Failed to open archive: ") + unzip.formatError(opened));
        return false;
    }
    const UnZip::ErrorCode extracted = unzip.extractAll(folder, UnZip::ExtractPaths);
    if (extracted != UnZip::Ok) {
        DebugLine::write(QStringLiteral("Extraction failed: ") + unzip.formatError(extracted));
        unzip.closeArchive();
        return false;
    }
    return StagedRestore::stage(folder);
}
