#include "NumberMoveProxy.h"

#include "KOVCore.h"
#include "NumberListModel.h"
#include "NumberMove_p.h"

#include <base/DebugLine.h>

#include <QMutexLocker>

#include <memory>
#include <vector>

namespace {

// Up to this many segments each child takes one; beyond, about this many children share them.
constexpr int kChildren = 20;
// The longest the run sleeps between looks at its children; reports wake it earlier.
constexpr unsigned long kPollMs = 100;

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
    m_collectedSourceSegments += sourceSegments;
    m_collectedSourceNumbers += sourceNumbers;
    m_collectedDestSegments += destSegments;
    m_collectedDestNumbers += destNumbers;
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
    QStringList sourceSegments;
    QList<QStringList> sourceNumbers;
    QStringList destSegments;
    QList<QStringList> destNumbers;
    {
        // Handed over, not copied: the proxy keeps no reference to the new models' lists.
        QMutexLocker locker(&m_mutex);
        sourceSegments.swap(m_collectedSourceSegments);
        sourceNumbers.swap(m_collectedSourceNumbers);
        destSegments.swap(m_collectedDestSegments);
        destNumbers.swap(m_collectedDestNumbers);
    }
    auto newSource = std::make_unique<NumberListModel>();
    newSource->setNumberList(sourceSegments, sourceNumbers);

    destSegments += m_destination->getSegments();
    destNumbers += m_destination->getNumbers();
    auto newDestination = std::make_unique<NumberListModel>();
    newDestination->setNumberList(destSegments, destNumbers);
    // Everything moved into nothing: the moved numbers keep the source's display order.
    if (m_moveType == NumberMoveAll && m_destination->getCount() == 0)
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

    std::vector<std::unique_ptr<NumberMove>> children;
    for (int batch = 1; batch <= m_batchCount; ++batch) {
        emit progressUpdated(int(double(batch) * m_startWeight / m_batchCount));
        const int first = (batch - 1) * sliceSize;
        const int length = qMin(sliceSize, total - first);
        auto child = std::make_unique<NumberMove>(segments.mid(first, length),
                                                  numbers.mid(first, length), m_moveType);
        child->setRange(m_rangeLow, m_rangeHigh);
        child->setRegexpList(m_expressions);
        // Collected on the child's thread under the lock: joining millions of entries must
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
