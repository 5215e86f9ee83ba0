#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

class BackupWorker;
class QThread;
class RestoreWorker;

namespace Ui {
class DialogDbBackupAndRecovery;
}

// Saves the three database files into one archive that the user names, and stages a restore
// from such an archive, which the launcher applies at its next start. GUI thread. The backup and
// the restore of the buttons each run on a thread of their own (the dialog shows it busy and
// answers meanwhile; its close ends them, leaving no archive and nothing staged).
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
    // (RestoreArchive), blocking the thread. True only when the archive holds all three, each is whole and is the
    // database its name says, and every copy succeeded.
    bool restoreFromArchive(const QString &path);

private slots:
    void on_pushButtonBackup_clicked();
    void on_pushButtonRecovery_clicked();

private:
    void startWorker(QThread *worker, void (DialogDbBackupAndRecovery::*ended)());
    void backupEnded();
    void restoreEnded();
    void showRestoreResult(bool staged);
    // The buttons' texts, their state and the cursor, as a backup or a restore runs or not.
    void showBusy();
    void stopWorkers();
    static QString extractionFolder(const QString &temp);

    Ui::DialogDbBackupAndRecovery *m_ui;
    BackupWorker *m_backup = nullptr;
    RestoreWorker *m_restore = nullptr;
};
