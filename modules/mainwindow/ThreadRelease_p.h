#pragma once

#include <QDeadlineTimer>

class QThread;

// Lets go of a worker thread at close without waiting for ever on one that hangs in a call.
class ThreadRelease
{
public:
    // Waits until thread (aborted already, without parent) ends or deadline passes. An ended
    // thread is deleted; one still running is cut off from its receivers and deletes itself
    // when it ends (or goes with the process).
    static void release(QThread *thread, QDeadlineTimer deadline);
};
