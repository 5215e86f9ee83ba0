#pragma once

#include "kovcore_global.h"
#include "StopRequest.h"

#include <QString>
#include <QThread>

// Emits a row of one to six dots, one more every 500 ms and starting again after six, until
// abort(). showText() comes from this thread: receivers in other threads get it queued.
// abort() may be called from any thread and is never undone, so an aborted object does not run
// again. The owner must abort() and wait() before deleting it.
class KOVCORE_EXPORT DotTextAutoRepeat : public QThread
{
    Q_OBJECT

public:
    DotTextAutoRepeat();
    ~DotTextAutoRepeat() override;

    // Ends the run at once, also during the pause between two texts.
    void abort();

signals:
    void showText(QString msg);

protected:
    void run() override;

private:
    StopRequest m_abort;
};
