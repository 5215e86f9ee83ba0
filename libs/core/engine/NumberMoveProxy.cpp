#include "NumberMoveProxy.h"

#include "KOVCore.h"
#include "ListFill_p.h"
#include "NumberListModel.h"
#include "NumberMove_p.h"
#include "ParallelFor_p.h"

#include <base/DebugLine.h>

#include <QMutexLocker>

#include <malloc.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace {

// Up to this many segments each child takes one; beyond, about this many children share them.
constexpr int kChildren = 20;
// The longest the run sleeps between looks at its children; reports wake it earlier.
constexpr unsigned long kPollMs = 100;
// Joins of this many items give the memory of their parts back to the system.
constexpr int kTrimFrom = 100000;

// The lists of parts one after the other, followed by tail, as one list. The items of parts
// held nowhere else are moved on all threads, not copied, so no reference count changes; the
// parts are emptied.
template<typename List>
List joinLists(std::vector<List> &parts, const List &tail = List())
{
    if (parts.empty())
        return tail;
    std::vector<int> offsets;
    int total = 0;
    for (const List &part : parts) {
        offsets.push_back(total);
        total += part.size();
    }
    offsets.push_back(total);
    total += tail.size();
    // The first part stays where it is; the others and tail are placed after it.
    List joined = std::exchange(parts.front(), List());
    if (total == joined.size())
        return joined;
    joined.reserve(total);
    appendDefaults(joined, total - joined.size());
    const auto out = joined.begin();
    const int count = int(parts.size());
    parallelFor(
        count,
        [&](int task, int) {
            const auto at = out + offsets[size_t(task) + 1];
            if (task + 1 == count) {
                std::copy(tail.cbegin(), tail.cend(), at);
                return;
            }
            List &part = parts[size_t(task) + 1];
            // A list still shared (everything moved at once) is copied instead.
            if (part.isDetached())
                std::move(part.begin(), part.end(), at);
            else
                std::copy(part.cbegin(), part.cend(), at);
            part = List();
        },
        parallelWorkersFor(total));
    parts.clear();
    // The parts were made on the children's threads, whose allocator arenas keep what they
    // freed; given back, it makes room for the lists the new models build next.
    if (total >= kTrimFrom)
        malloc_trim(0);
    return joined;
}

} // namespace

NumberMoveProxy::NumberMoveProxy(NumberListModel *source, NumberListModel *destination)
    : m_source(source)
    , m_destination(destination)
{
    // The children's reports cross threads; the launcher registers the type too, but a move
    // must not depend on it.
    qRegisterMetaType<QList<QStringList>>("QList<QStringList>");
}

NumberMoveProxy::~NumberMoveProxy()
{
    abort();
    wait();
    DebugLine::write(QStringLiteral("NumberMoveProxy Destroyed."));
}

void NumberMoveProxy::setMoveType(NumberMoveType type)
{
    m_moveType = type;
}

void NumberMoveProxy::setRegexpList(const QList<QRegExp> &expressions)
{
    m_expressions = expressions;
}

void NumberMoveProxy::setRange(const QString &low, const QString &high)
{
    m_rangeLow = low;
    m_rangeHigh = high;
}

void NumberMoveProxy::setBatchSize(int size)
{
    m_batchSize = size;
}

void NumberMoveProxy::updateProgress()
{
    QMutexLocker locker(&m_mutex);
    const int finished = ++m_finishedChildren;
    const bool running = m_runningChildren > 0;
    locker.unlock();
    if (running)
        emit progressUpdated(finished);
}

void NumberMoveProxy::abort()
{
    m_stop = true;
    QMutexLocker locker(&m_mutex);
    m_childReported.wakeAll();
}

void NumberMoveProxy::onChildTaskFinished(const QStringList &sourceSegments,
                                          const QList<QStringList> &sourceNumbers,
                                          const QStringList &destSegments,
                                          const QList<QStringList> &destNumbers)
{
    QMutexLocker locker(&m_mutex);
    --m_runningChildren;
    ++m_finishedChildren;
    // Kept apart: appendModel() joins them on all threads.
    m_reportedSourceSegments.push_back(sourceSegments);
    m_reportedSourceNumbers.push_back(sourceNumbers);
    m_reportedDestSegments.push_back(destSegments);
    m_reportedDestNumbers.push_back(destNumbers);
    m_childReported.wakeAll();
    if (!m_allStarted)
        return;
    const int progress =
        int(double(m_finishedChildren) * m_workWeight / m_batchCount + m_startWeight);
    // Sent from this object's thread in the order the children finished, as before the
    // reports were joined on the children's threads.
    QMetaObject::invokeMethod(
        this, [this, progress] { emit progressUpdated(progress); }, Qt::QueuedConnection);
}

void NumberMoveProxy::appendModel()
{
    std::vector<QStringList> sourceSegments;
    std::vector<QList<QStringList>> sourceNumbers;
    std::vector<QStringList> destSegments;
    std::vector<QList<QStringList>> destNumbers;
    {
        // Handed over, not copied: the proxy keeps no reference to the new models' lists.
        QMutexLocker locker(&m_mutex);
        sourceSegments.swap(m_reportedSourceSegments);
        sourceNumbers.swap(m_reportedSourceNumbers);
        destSegments.swap(m_reportedDestSegments);
        destNumbers.swap(m_reportedDestNumbers);
    }
    auto newSource = std::make_unique<NumberListModel>();
    newSource->setNumberList(joinLists(sourceSegments), joinLists(sourceNumbers));

    auto newDestination = std::make_unique<NumberListModel>();
    newDestination->setNumberList(joinLists(destSegments, m_destination->getSegments()),
                                  joinLists(destNumbers, m_destination->getNumbers()));
    // Everything moved into nothing: the moved numbers keep the source's display order.
    if (m_moveType == NumberMoveAll && m_destination->getCount() == 0
        && !m_source->hasStorageOrder())
        newDestination->setOrderIndex(m_source->getOrderIndex());

    // The receiver uses the models on its own thread; this run's thread ends soon.
    newSource->moveToThread(thread());
    newDestination->moveToThread(thread());
    m_newSource = newSource.release();
    m_newDestination = newDestination.release();
}

void NumberMoveProxy::run()
{
    emit progressMaxUpdated(100);
    const QStringList segments = m_source->getSegments();
    const QList<QStringList> numbers = m_source->getNumbers();
    const int total = segments.size();
    m_batchSize = total > kChildren ? total / kChildren : 1;
    int sliceSize = m_batchSize;
    if (m_moveType == NumberMoveAll) {
        m_batchCount = 1;
        sliceSize = total;
    } else {
        m_batchCount = KOVCore::getBatchGroups(total, m_batchSize);
    }
    {
        QMutexLocker locker(&m_mutex);
        m_runningChildren = m_batchCount;
    }

    // Built once: each child copies it with its tables.
    std::unique_ptr<NumberPatternFilter> filter;
    if (m_moveType == NumberMoveByRegexp)
        filter = std::make_unique<NumberPatternFilter>(m_expressions);
    std::vector<std::unique_ptr<NumberMove>> children;
    for (int batch = 1; batch <= m_batchCount; ++batch) {
        emit progressUpdated(int(double(batch) * m_startWeight / m_batchCount));
        const int first = (batch - 1) * sliceSize;
        const int length = qMin(sliceSize, total - first);
        auto child = std::make_unique<NumberMove>(segments, numbers, first, length, m_moveType);
        child->setRange(m_rangeLow, m_rangeHigh);
        if (filter)
            child->setFilter(*filter);
        // Handed over on the child's thread under the lock: joining millions of entries must
        // not hold up the thread that created the proxy (the graphical thread).
        connect(child.get(), &NumberMove::childTaskFinished, this,
                &NumberMoveProxy::onChildTaskFinished, Qt::DirectConnection);
        child->start(QThread::InheritPriority);
        children.push_back(std::move(child));
    }
    {
        QMutexLocker locker(&m_mutex);
        m_allStarted = true;
    }

    const bool completed = waitForChildren();
    for (const auto &child : children)
        child->abort();
    for (const auto &child : children)
        child->wait();
    children.clear();
    if (!completed)
        return;

    appendModel();
    emit progressUpdated(100);
    emit numberMoved(m_newSource, m_newDestination);
}

bool NumberMoveProxy::waitForChildren()
{
    QMutexLocker locker(&m_mutex);
    while (!m_stop) {
        if (m_runningChildren == 0)
            return true;
        m_childReported.wait(&m_mutex, kPollMs);
    }
    return false;
}
