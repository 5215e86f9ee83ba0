#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

class BackupWorker;

namespace Ui {
class DialogDbBackupAndRecovery;
}

// Saves the three database files into one archive that the user names, and stages a restore
// from such an archive, which the launcher applies at its next start. GUI thread. The backup of
// the button runs on a thread of its own (the dialog shows it busy and answers meanwhile; its
// close ends the backup, leaving no archive); a restore blocks the thread while it reads.
class DialogDbBackupAndRecovery : public QDialog
{
    Q_OBJECT

public:
    explicit DialogDbBackupAndRecovery(QWidget *parent = nullptr);
    ~DialogDbBackupAndRecovery() override;

    void done(int result) override;

    // Writes files into a zip archive at path, each under its base name, blocking the thread.
    // The files are read under SQLite's shared locks, taken while no database operation runs,
    // so the archive holds a committed state. On failure a file already at path keeps what it
    // held.
    bool archiveFiles(const QString &path, const QStringList &files);
    // Unpacks the archive at path into the extraction folder and stages its three databases
    // (RestoreArchive). True only when the archive holds all three, each is whole and is the
    // database its name says, and every copy succeeded.
    bool restoreFromArchive(const QString &path);

private slots:
    void on_pushButtonBackup_clicked();
    void on_pushButtonRecovery_clicked();

private:
    void backupEnded();
    void showBackingUp(bool backingUp);
    void stopBackup();

    Ui::DialogDbBackupAndRecovery *m_ui;
    BackupWorker *m_backup = nullptr;
};
