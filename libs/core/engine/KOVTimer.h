#pragma once

#include "kovcore_global.h"

#include <QThread>

#include <atomic>

// Waits a number of seconds in its own thread while letting that thread's events through.
// abort() ends the wait within about 110 ms; each run clears an earlier abort() first.
// The owner must abort() and wait() before deleting it.
class KOVCORE_EXPORT KOVTimer : public QThread
{
    Q_OBJECT

public:
    explicit KOVTimer(int seconds, QObject *parent = nullptr);
    ~KOVTimer() override;

    // May be called from any thread; returns at once.
    void abort();

signals:
    void timerOut();

protected:
    void run() override;

private:
    std::atomic_bool m_abort{false};
    int m_seconds;
};
