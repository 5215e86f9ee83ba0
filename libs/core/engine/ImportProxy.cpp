/*
 * Runs an import on its own thread with one producer and five consumers over a shared chunk queue.
 * Their signals reach the slots below, which update counters under m_mutex and wake m_stateChanged
 * when a chunk is taken, the producer ends or abort() comes. The run collects the consumers'
 * reports in batches while they work, and once more at the end, then builds the new model from
 * them and the source model. The producer is stopped before the consumers are aborted, and
 * numberBuilt() follows only when each appended chunk has been taken.
 */
#include "ImportProxy.h"

#include "ImportChunkQueue_p.h"
#include "ImportConsumer_p.h"
#include "ImportProducer_p.h"
#include "NumberListModel.h"

#include <base/DebugLine.h>

#include <QFileInfo>
#include <QMutexLocker>

#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr int kConsumers = 5;
// The longest the run sleeps between looks at its state; reports wake it earlier.
constexpr unsigned long kPollMs = 100;
// Reports are joined in batches of this many while the consumers work: between batches the
// thread sleeps, so it rarely holds the lock the graphical thread's slots take when it runs
// out of its time slice.
constexpr int kJoinBatch = 16;

} // namespace

ImportProxy::ImportProxy(NumberListModel *source)
    : m_source(source)
{
    // The consumers' reports cross threads; the launcher registers the type too, but an import
    // must not depend on it.
    qRegisterMetaType<QList<QStringList>>("QList<QStringList>");
}

ImportProxy::~ImportProxy()
{
    // A QThread must not be destroyed while its run() is still going, so the run is stopped and
    // waited for first.
    abort();
    wait();
    DebugLine::write(QStringLiteral("ImportProxy Destroyed."));
}

void ImportProxy::setFetchList(const QStringList &fetchList)
{
    m_fetchList = fetchList;
}

void ImportProxy::setBuildType(NumberBuildType type)
{
    m_buildType = type;
    // The two weights always add up to 100, the maximum that run() sets first. Reading moves the
    // bar up to m_producerWeight, and splitting moves it through the rest.
    switch (type) {
    case NumberBuildFromNumberFile:
        m_producerWeight = 95;
        m_consumerWeight = 5;
        break;
    case NumberBuildFromTextFile:
    case NumberBuildFromText:
        m_producerWeight = 5;
        m_consumerWeight = 95;
        break;
    }
}

void ImportProxy::setFetchMaxSize()
{
    // The total is what onProduced() divides by: file sizes for files, characters for texts. While
    // it stays 0, reading shows no progress.
    switch (m_buildType) {
    case NumberBuildFromNumberFile:
    case NumberBuildFromTextFile:
        for (const QString &path : qAsConst(m_fetchList))
            m_totalSize += QFileInfo(path).size();
        break;
    case NumberBuildFromText:
        for (const QString &text : qAsConst(m_fetchList))
            m_totalSize += text.size();
        break;
    }
}

void ImportProxy::abort()
{
    m_stop = true;
    // Waking under the mutex keeps the wakeup from falling between waitForCompletion()'s check of
    // m_stop and its wait.
    QMutexLocker locker(&m_mutex);
    m_stateChanged.wakeAll();
}

void ImportProxy::onProduced(int strSize)
{
    QMutexLocker locker(&m_mutex);
    ++m_producedChunks;
    m_producedCharacters += strSize;
    if (m_totalSize == 0)
        return;
    // For example, 500000 characters read of a 1000000 total at weight 95 give 47.
    const int progress = int(double(m_producedCharacters) * m_producerWeight / m_totalSize);
    locker.unlock();
    emit progressUpdated(progress);
}

void ImportProxy::onProducerFinished()
{
    QMutexLocker locker(&m_mutex);
    m_producerFinished = true;
    m_stateChanged.wakeAll();
    locker.unlock();
    emit progressUpdated(m_producerWeight);
}

void ImportProxy::onChildTaskFinished(const QStringList &segments,
                                      const QList<QStringList> &numbers)
{
    QMutexLocker locker(&m_mutex);
    // An empty report is counted toward progress but not stored.
    if (!segments.isEmpty())
        m_reports.append(qMakePair(segments, numbers));
    ++m_finishedReports;
    // The chunk count is final only once the producer has finished, so the splitting share waits
    // for it. For example, 10 of 20 reports at weights 5 and 95 give 10*5/20+95 = 97.
    if (!m_producerFinished || m_producedChunks == 0)
        return;
    const int progress =
        int(double(m_finishedReports) * m_consumerWeight / m_producedChunks + m_producerWeight);
    locker.unlock();
    emit progressUpdated(progress);
}

void ImportProxy::onBufferAppended()
{
    QMutexLocker locker(&m_mutex);
    ++m_appendedChunks;
}

void ImportProxy::onBufferTaked()
{
    QMutexLocker locker(&m_mutex);
    ++m_takenChunks;
    m_stateChanged.wakeAll();
}

void ImportProxy::onThreadDestroy()
{
    QMutexLocker locker(&m_mutex);
    ++m_endedConsumers;
}

void ImportProxy::appendModel()
{
    joinReports();
    // Moved out: the proxy keeps no reference to the new model's lists.
    m_newModel = NumberListModel::createResult(std::move(m_joinedSegments),
                                               std::move(m_joinedNumbers), m_source, thread());
}

void ImportProxy::joinReports()
{
    QVector<QPair<QStringList, QList<QStringList>>> reports;
    {
        // Swapping under the lock leaves the slot an empty list to keep appending to, while the
        // entries are moved here without the lock.
        QMutexLocker locker(&m_mutex);
        reports.swap(m_reports);
    }
    // The entries are moved rather than copied: no reference count is touched for millions
    // of entries.
    for (auto &report : reports) {
        QStringList &segments = report.first;
        QList<QStringList> &numbers = report.second;
        for (int entry = 0; entry < segments.size(); ++entry) {
            m_joinedSegments.append(QString());
            m_joinedSegments.last().swap(segments[entry]);
            m_joinedNumbers.append(QStringList());
            m_joinedNumbers.last().swap(numbers[entry]);
        }
    }
}

void ImportProxy::run()
{
    emit progressMaxUpdated(100);
    ImportChunkQueue queue;
    setFetchMaxSize();

    ImportProducer producer(m_fetchList, &queue);
    producer.setBuildType(m_buildType);
    connect(&producer, &ImportProducer::produced, this, &ImportProxy::onProduced);
    connect(&producer, &ImportProducer::producerFinished, this, &ImportProxy::onProducerFinished);
    connect(&producer, &ImportProducer::bufferAppended, this, &ImportProxy::onBufferAppended);
    producer.start(QThread::InheritPriority);

    std::vector<std::unique_ptr<ImportConsumer>> consumers;
    for (int i = 0; i < kConsumers; ++i) {
        auto consumer = std::make_unique<ImportConsumer>(&queue);
        consumer->setBuildType(m_buildType);
        connect(consumer.get(), &ImportConsumer::threadDestroy, this, &ImportProxy::onThreadDestroy);
        connect(consumer.get(), &ImportConsumer::childTaskFinished, this,
                &ImportProxy::onChildTaskFinished);
        connect(consumer.get(), &ImportConsumer::bufferTaked, this, &ImportProxy::onBufferTaked);
        consumer->start(QThread::InheritPriority);
        consumers.push_back(std::move(consumer));
    }

    // False only after abort(); true once the producer has finished and every appended chunk was
    // taken.
    const bool completed = waitForCompletion();
    // The consumers keep emptying the queue until the producer has stopped.
    if (!completed)
        producer.abort();
    producer.wait();
    for (const auto &consumer : consumers)
        consumer->abort();
    // Each consumer's counts are added per input; a consumer whose vector is shorter adds nothing
    // to the later inputs.
    QVector<qint64> numbersPerInput(m_fetchList.size());
    for (const auto &consumer : consumers) {
        consumer->wait();
        const QVector<qint64> found = consumer->numbersPerInput();
        for (int input = 0; input < found.size() && input < numbersPerInput.size(); ++input)
            numbersPerInput[input] += found.at(input);
    }
    // Each consumer has been waited for above, so destroying it here does not end a running
    // thread.
    consumers.clear();
    if (!completed) {
        // Released here rather than by the destructor, which may run on the graphical thread.
        QVector<QPair<QStringList, QList<QStringList>>> reports;
        {
            QMutexLocker locker(&m_mutex);
            reports.swap(m_reports);
        }
        m_joinedSegments = QStringList();
        m_joinedNumbers = QList<QStringList>();
        return;
    }

    // Texts have no file to name, so the report is filled only for file builds.
    if (m_buildType == NumberBuildFromNumberFile || m_buildType == NumberBuildFromTextFile) {
        const QList<int> unread = producer.unreadInputs();
        for (int input = 0; input < m_fetchList.size(); ++input)
            m_report.addFile(m_fetchList.at(input), numbersPerInput.at(input), !unread.contains(input));
    }
    appendModel();
    // A maximum and value of 1 show the bar full once the model exists.
    emit progressMaxUpdated(1);
    emit progressUpdated(1);
    emit numberBuilt(m_newModel);
}

bool ImportProxy::waitForCompletion()
{
    QMutexLocker locker(&m_mutex);
    while (!m_stop) {
        // Joining without the lock lets the slots keep adding reports. The state is checked again
        // before any sleep.
        if (m_reports.size() >= kJoinBatch) {
            locker.unlock();
            joinReports();
            locker.relock();
            continue;
        }
        if (m_producerFinished && m_appendedChunks == m_takenChunks)
            return true;
        // The timeout bounds the sleep when no wake comes, and m_stop is checked again after it.
        m_stateChanged.wait(&m_mutex, kPollMs);
    }
    return false;
}
