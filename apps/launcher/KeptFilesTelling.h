#pragma once

#include <core/engine/PublicationFolders.h>

#include <QObject>

#include <memory>

class QThread;

// What a killed export or comparison left published, taken back when it is made, at start,
// before anything signs in; where the kept files of the working folders that wait lie is told
// on a thread of its own once started (through FUSE a walk of thousands costs seconds, which the
// start must not wait for). Destroyed, it asks its thread to stop and waits for it.
class KeptFilesTelling : public QObject
{
    Q_OBJECT

public:
    explicit KeptFilesTelling(QObject *parent = nullptr);
    ~KeptFilesTelling() override;

    // Starts the telling; told follows on this object's thread.
    void start();
    // Ends the telling: its walk stops at its next file, and told comes with nothing. Every kept
    // file stays where it lies, for the next start.
    void stop();

signals:
    // Every file that came back, and every one that lies in a working folder still; nothing once
    // stopped.
    void told(const PublicationFolders::Recovery &recovery);

protected:
    // Watching a window (installed as its event filter), stops once it is asked to close.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Filled by the taking back that makes m_recovery.
    QList<PublicationFolders::Waiting> m_untold;
    PublicationFolders::Recovery m_recovery;
    QList<PublicationFolders::Lying> m_lying;
    std::unique_ptr<QThread> m_thread;
    bool m_stopped = false;
};
