#include "NumberOutOrder.h"

#include "NumberListModel.h"

#include <base/DebugLine.h>

#include <QRandomGenerator>

#include <memory>

namespace {

// Progress goes out at the first step, every this many steps and the last one.
constexpr int kProgressSteps = 1000000;

} // namespace

NumberOutOrder::NumberOutOrder(NumberListModel *source)
    : m_source(source)
{
}

NumberOutOrder::~NumberOutOrder()
{
    abort();
    wait();
    DebugLine::write(QStringLiteral("NumberOutOrder Destroyed."));
}

void NumberOutOrder::abort()
{
    m_stop = true;
}

void NumberOutOrder::run()
{
    auto model = std::make_unique<NumberListModel>();
    QRandomGenerator random = QRandomGenerator::securelySeeded();
    QList<int> order = m_source->getOrderIndex();
    const int count = qMin(m_source->getCount(), order.size());
    emit progressMaxUpdated(count);

    // Fisher-Yates: position i takes an entry drawn evenly from those not placed yet.
    for (int i = 0; i < count && !m_stop; ++i) {
        if (i % kProgressSteps == 0 || i + 1 == count)
            emit progressUpdated(i + 1);
        order.swapItemsAt(i, i + int(random.bounded(quint32(count - i))));
    }

    model->setNumberList(m_source->getSegments(), m_source->getNumbers());
    model->setOrderIndex(order);
    // The receiver uses the model on its own thread; this run's thread ends soon.
    model->moveToThread(thread());
    emit numberProcessed(model.release());
}
