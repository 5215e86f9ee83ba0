#pragma once

#include "BackupArchive.h"

#include <QThread>

// One backup archive (BackupArchive::write) written on a thread of its own, so that the window
// goes on meanwhile. Its inputs are given when it is made; requestInterruption(), from any
// thread, ends it at its next block or after the check in progress, leaving no archive and no
// copy.
class BackupWorker : public QThread
{
    Q_OBJECT

public:
    BackupWorker(const QString &path, const QStringList &files, const QString &password);

    // How it ended; read once finished.
    BackupArchive::Result result() const { return m_result; }

protected:
    void run() override;

private:
    const QString m_path;
    const QStringList m_files;
    const QString m_password;
    BackupArchive::Result m_result;
};
