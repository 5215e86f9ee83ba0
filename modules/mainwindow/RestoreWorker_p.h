#pragma once

#include <QThread>

// One restore (RestoreArchive::stage) run on a thread of its own, so that the window goes on
// meanwhile. Its inputs are given when it is made; requestInterruption(), from any thread, ends
// it at its next block or after the check in progress, nothing staged.
class RestoreWorker : public QThread
{
    Q_OBJECT

public:
    RestoreWorker(const QString &archive, const QString &folder, const QString &password);

    // Whether the archive's databases were staged; read once finished.
    bool staged() const { return m_staged; }

protected:
    void run() override;

private:
    const QString m_archive;
    const QString m_folder;
    const QString m_password;
    bool m_staged = false;
};
