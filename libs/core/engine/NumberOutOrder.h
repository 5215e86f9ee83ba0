#pragma once

#include "kovcore_global.h"

#include <QThread>

#include <atomic>

class NumberListModel;

// Shuffles the display order of a NumberListModel in its own thread: the new model holds the
// same numbers in the same storage, shown in a uniformly random order that starts from the
// source's display order.
//
// Construct with the model to shuffle, connect, then start(). The source is only read, from
// the worker thread without a lock, so the caller leaves it alone until numberProcessed().
// The new model has no parent, lives in this object's thread and belongs to the receiver of
// numberProcessed(). After abort() the order shuffled so far is still delivered. Destroying a
// running shuffle aborts it and waits.
class KOVCORE_EXPORT NumberOutOrder : public QThread
{
    Q_OBJECT

public:
    // source must not be null.
    explicit NumberOutOrder(NumberListModel *source);
    ~NumberOutOrder() override;

    // Ends the shuffle early; any thread may call it.
    void abort();

signals:
    void progressMaxUpdated(int max);
    void progressUpdated(int i);
    void numberProcessed(NumberListModel *newModel);

protected:
    void run() override;

private:
    std::atomic_bool m_stop{false};
    NumberListModel *m_source;
};
