#pragma once

#include "kovcore_global.h"
#include "ImportReport.h"
#include "NumberBuildType.h"

#include <QList>
#include <QMutex>
#include <QPair>
#include <QStringList>
#include <QThread>
#include <QVector>
#include <QWaitCondition>

#include <atomic>

class NumberListModel;

// Imports numbers from number files, free-text files or texts into a new NumberListModel.
//
// Configure with setFetchList() and setBuildType(), connect, then start(). The run reads with
// one producer thread and splits with five consumer threads; their reports reach this object's
// slots queued, so the thread that created the proxy must keep processing events until
// numberBuilt() arrives. The new model holds the imported numbers (one segment entry per
// segment and chunk of 1000 lines, unmerged) followed by the source model's numbers; it has
// no parent, lives in the proxy object's thread and belongs to the receiver of numberBuilt().
// The source model is only read: the receiver replaces and deletes it. After abort() the run
// ends without numberBuilt(). Destroying a running proxy aborts it and waits.
//
// A file that cannot be opened is skipped and one whose reading fails keeps what was read
// before; the files after it are read all the same. report() names such files, and those
// that held no number.
class KOVCORE_EXPORT ImportProxy : public QThread
{
    Q_OBJECT

public:
    // source: the model shown now, or null.
    explicit ImportProxy(NumberListModel *source);
    ~ImportProxy() override;

    // File paths (build types 1 and 2) or the texts themselves (build type 3).
    void setFetchList(const QStringList &fetchList);
    // Also sets the progress weights of reading and splitting: 95/5 for number files,
    // 5/95 for free text; 30/70 unless set.
    void setBuildType(NumberBuildType type);
    // Adds the input's size to the total that reading progress is measured against: bytes
    // of each file (0 when missing) or characters of each text. run() calls it.
    void setFetchMaxSize();
    // Builds the new model from the collected reports and the source model. run() calls it.
    void appendModel();

    // Once numberBuilt() has come and the thread has ended: each file of the fetch list with
    // the numbers taken from it (none for texts).
    ImportReport report() const { return m_report; }

public slots:
    void abort();
    void onProduced(int strSize);
    void onProducerFinished();
    void onChildTaskFinished(const QStringList &segments, const QList<QStringList> &numbers);
    void onBufferAppended();
    void onBufferTaked();
    void onThreadDestroy();

signals:
    void progressMaxUpdated(int max);
    void progressUpdated(int i);
    void numberBuilt(NumberListModel *newModel);

protected:
    void run() override;

private:
    // Blocks until every chunk read has been reported, or until abort(); true when complete.
    // Joins the reports in batches meanwhile.
    bool waitForCompletion();
    // Moves the entries of the reports received so far to the end of the joined lists.
    void joinReports();

    int m_finishedReports = 0;
    std::atomic_bool m_stop{false};
    QMutex m_mutex;
    QWaitCondition m_stateChanged;
    QStringList m_fetchList;
    // The consumer reports not joined yet. The slot that receives them runs on the thread that
    // created the proxy, the graphical one, so it only keeps them; run() joins them on its own
    // thread while the consumers work on.
    QVector<QPair<QStringList, QList<QStringList>>> m_reports;
    // The entries joined so far; run()'s thread alone uses them.
    QStringList m_joinedSegments;
    QList<QStringList> m_joinedNumbers;
    NumberListModel *m_source;
    NumberListModel *m_newModel = nullptr;
    int m_producedChunks = 0;
    qint64 m_totalSize = 0;
    qint64 m_producedCharacters = 0;
    bool m_producerFinished = false;
    NumberBuildType m_buildType = NumberBuildType(0);
    int m_producerWeight = 30;
    int m_consumerWeight = 70;
    int m_endedConsumers = 0;
    int m_takenChunks = 0;
    int m_appendedChunks = 0;
    ImportReport m_report;
};
