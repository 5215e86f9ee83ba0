#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

namespace Ui {
class DialogDbBackupAndRecovery;
}

// Saves the three database files into one archive that the user names, and stages a restore
// from such an archive, which the launcher applies at its next start. GUI thread; blocks it
// while an archive is written or read.
class DialogDbBackupAndRecovery : public QDialog
{
    Q_OBJECT

public:
    explicit DialogDbBackupAndRecovery(QWidget *parent = nullptr);
    ~DialogDbBackupAndRecovery() override;

    // Writes files into a zip archive at path, each under its base name. The files are read
    // while no database operation runs, so the archive holds a committed state. On failure a
    // file already at path keeps what it held.
    bool archiveFiles(const QString &path, const QStringList &files);
    // Unpacks the archive at path into the extraction folder and stages its three databases
    // (RestoreArchive). True only when the archive holds all three, each is whole and is the
    // database its name says, and every copy succeeded.
    bool restoreFromArchive(const QString &path);

private slots:
    void on_pushButtonBackup_clicked();
    void on_pushButtonRecovery_clicked();

private:
    Ui::DialogDbBackupAndRecovery *m_ui;
};
