#include "PictureTurns_p.h"

#include "PanelReply_p.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

#include <algorithm>

namespace {

const QEvent::Type TurnEnds = QEvent::Type(QEvent::registerEventType());

} // namespace

PictureTurns::PictureTurns(QObject *parent)
    : QObject(parent)
{
}

PictureTurns &PictureTurns::instance()
{
    static QPointer<PictureTurns> turns;
    if (!turns)
        turns = new PictureTurns(QCoreApplication::instance());
    return *turns;
}

void PictureTurns::queue(PanelReply *reply, qint64 pixels)
{
    m_waiting.push_back({reply, pixels});
    // The engine may ask for more while it takes a picture: handOut() sees to it.
    if (!m_handing)
        handOut();
}

void PictureTurns::customEvent(QEvent *event)
{
    if (event->type() != TurnEnds)
        return;
    m_ending = false;
    m_handed = 0;
    handOut();
}

void PictureTurns::handOut()
{
    m_handing = true;
    while (!m_waiting.empty() && (m_handed == 0 || m_handed + m_waiting.front().pixels <= TurnPixels)) {
        const Waiting next = m_waiting.front();
        m_waiting.pop_front();
        // An aborted reply has finished: it takes no share of the turn.
        if (!next.reply || next.reply->isFinished())
            continue;
        m_handed += std::max<qint64>(next.pixels, 1);
        next.reply->handOver();
    }
    m_handing = false;
    if (m_handed == 0 || m_ending)
        return;
    m_ending = true;
    // The engine asks for a picture's paint as it takes it, or at the layout that a timer of its
    // own starts: both come before an event posted at the lowest priority once the timers due
    // have run.
    QTimer::singleShot(0, this, [this] {
        QCoreApplication::postEvent(this, new QEvent(TurnEnds), Qt::LowEventPriority);
    });
}
