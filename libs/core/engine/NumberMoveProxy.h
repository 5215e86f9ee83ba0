#pragma once

#include "kovcore_global.h"
#include "NumberMoveType.h"

#include <QList>
#include <QMutex>
#include <QRegExp>
#include <QStringList>
#include <QThread>
#include <QWaitCondition>

#include <atomic>
#include <vector>

class NumberListModel;

// Moves numbers from a source NumberListModel into a destination one and hands back two new
// models: what stays in the source, and the moved numbers followed by the destination's own.
// Neither input model is changed; nothing is merged, so a segment both hold is listed twice.
//
// Construct with both models, connect, call setMoveType() and setRegexpList() or setRange(),
// then start(). The run splits the source's segments into batches of about a twentieth and
// moves each in a child thread (all of them in one child for NumberMoveAll). Each child hands
// its report to onChildTaskFinished() on its own thread; the thread that created the proxy
// keeps processing events until numberMoved() arrives. Both input models are read from the worker
// threads without a lock: the caller leaves them alone until numberMoved(). The new models
// have no parent, live in this object's thread and belong to the receiver of numberMoved().
// After abort() the run stops its children, waits for them and ends without numberMoved();
// destroying a running proxy aborts it and waits.
class KOVCORE_EXPORT NumberMoveProxy : public QThread
{
    Q_OBJECT

public:
    // Neither model may be null; both stay the caller's.
    NumberMoveProxy(NumberListModel *source, NumberListModel *destination);
    ~NumberMoveProxy() override;

    void setMoveType(NumberMoveType type);
    // NumberMoveByRegexp: a number (segment followed by suffix) moves when every expression
    // matches it as a whole; an empty list moves every number, an invalid expression none.
    void setRegexpList(const QList<QRegExp> &expressions);
    // NumberMoveByRange: a number moves when low <= number <= high as text.
    void setRange(const QString &low, const QString &high);
    // Stored only: run() works out its own batch size from the number of segments.
    void setBatchSize(int size);
    // Any thread may call it.
    void abort();

    // Counts one more finished child and, while children are running, sends that count as
    // progress. The move itself counts its children's reports instead.
    void updateProgress();

    // Builds the two new models from the children's reports. run() calls it.
    void appendModel();

public slots:
    void onChildTaskFinished(const QStringList &sourceSegments,
                             const QList<QStringList> &sourceNumbers,
                             const QStringList &destSegments,
                             const QList<QStringList> &destNumbers);

signals:
    void numberMoved(NumberListModel *newSourceModel, NumberListModel *newDestModel);
    void progressMaxUpdated(int max);
    void progressUpdated(int i);

protected:
    void run() override;

private:
    // Blocks until every child has reported, or until abort(); true when complete.
    bool waitForChildren();

    int m_runningChildren = 0;
    int m_finishedChildren = 0;
    int m_batchSize = 100;
    std::atomic_bool m_stop{false};
    QMutex m_mutex;
    QWaitCondition m_childReported;
    // The children's reports, in the order they arrived.
    std::vector<QStringList> m_reportedSourceSegments;
    std::vector<QList<QStringList>> m_reportedSourceNumbers;
    std::vector<QStringList> m_reportedDestSegments;
    std::vector<QList<QStringList>> m_reportedDestNumbers;
    NumberListModel *m_source;
    NumberListModel *m_destination;
    NumberListModel *m_newSource = nullptr;
    NumberListModel *m_newDestination = nullptr;
    NumberMoveType m_moveType = NumberMoveAll;
    QString m_rangeLow;
    QString m_rangeHigh;
    int m_startWeight = 2;
    int m_workWeight = 98;
    int m_batchCount = 1;
    bool m_allStarted = false;
    QList<QRegExp> m_expressions;
};
