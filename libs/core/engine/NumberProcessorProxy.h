#pragma once

#include "kovcore_global.h"
#include "NumberProcessType.h"

#include <QList>
#include <QStringList>
#include <QThread>

#include <atomic>

class NumberListModel;
class SegmentGrouping;

// Makes a processed copy of a NumberListModel in its own thread: equal segments joined, then
// sorted, de-duplicated, cleaned of black-listed numbers or of what is not a mobile number
// (NumberProcessType).
//
// Construct with the model to process, call setProcessType() (and setBlackList() for
// NumberProcessRemoveBlackList), connect, then start(). The source and the black list are only
// read, from the worker thread without a lock: the caller leaves both alone until
// numberProcessed(), and both stay the caller's. The joining reports its progress through
// this object's slots, queued to the thread that created it, so that thread keeps processing
// events until numberProcessed() arrives. The new model has no parent, lives in this object's
// thread and belongs to the receiver of numberProcessed(). After abort() the run ends without
// numberProcessed(); destroying a running processor aborts it and waits.
class KOVCORE_EXPORT NumberProcessorProxy : public QThread
{
    Q_OBJECT

public:
    // source must not be null.
    explicit NumberProcessorProxy(NumberListModel *source);
    ~NumberProcessorProxy() override;

    // Also shares the progress bar between joining and processing by the source's number of
    // segment entries n: joining gets n / 100000 * 50 (50 from 100000 entries on).
    void setProcessType(NumberProcessType type);
    // The numbers that NumberProcessRemoveBlackList removes; without one it removes nothing.
    void setBlackList(NumberListModel *blackList);
    // Ends the processing step after the entry in progress; any thread may call it.
    void abort();

    // The processing steps on the joined copy; run() calls the one of the type.
    void sort();
    void removeDuplicate();
    void removeBlackList();
    void removeNotPhone();

    // numbers in ascending order without any entry equal to an entry of black (every copy
    // goes); the others keep their copies.
    static QStringList filterNumbers(QStringList numbers, QStringList black);

public slots:
    void onOptimizeProgressMaxUpdated(int max);
    void onOptimizeProgressCurrentUpdated(int current);

signals:
    void progressMaxUpdated(int max);
    void progressUpdated(int i);
    void numberProcessed(NumberListModel *newModel);

protected:
    void run() override;

private:
    // The join's progress for entries grouped by segment, as the join would report it.
    void reportGroupedMerge(const SegmentGrouping &grouping, int entries);
    // Sorting (with unique, de-duplicating) straight from the source's grouped entries: the
    // result of the join followed by sort() or removeDuplicate().
    void sortGroups(const SegmentGrouping &grouping, const QStringList &segments,
                    const QList<QStringList> &numbers, bool unique);
    // Moves the joined copy's content into the working lists.
    void takeWorkingLists();
    // Hands the working lists back to the joined copy.
    void giveWorkingLists();
    // The processing step's progress after handled of entries; repeats of a value are skipped.
    void reportStep(int handled, int entries);

    int m_mergeMax = 1;
    int m_mergeWeight = 0;
    int m_processWeight = 100;
    std::atomic_bool m_stop{false};
    NumberProcessType m_processType = NumberProcessType(-1);
    QStringList m_segments;
    QList<QStringList> m_numbers;
    NumberListModel *m_source;
    NumberListModel *m_newModel = nullptr;
    NumberListModel *m_blackList = nullptr;
    int m_lastProgress = -1;
};
