#pragma once

#include <core/services/PictureBound.h>

#include <QObject>
#include <QPointer>

#include <deque>

class PanelReply;

// Hands the web panels' engine their rebuilt pictures in turns of the window's event loop. The
// engine decodes a picture on the window's thread in the first paint that shows it, and that
// costs far more than its bytes (a picture of 4,096 x 4,096 pixels: 64 MiB zeroed, written and
// copied, some 0.5 s of a core), so pictures handed over together would be decoded in one
// paint that holds the window for as long as all of them take. A turn hands over at most
// TurnPixels of pictures (at least one), those that fit as they come; the next turn starts once
// the window's loop has run its timers and then its posted events, the paints the engine asked
// for among them. Replies are taken in the order they came, from every panel. Lives on the
// window's thread, where the panels are; one for the application (instance()).
class PictureTurns : public QObject
{
    Q_OBJECT

public:
    // One picture at the bound a turn; small ones share a turn.
    static constexpr qint64 TurnPixels = qint64(PictureBound::MaxSide) * PictureBound::MaxSide;

    static PictureTurns &instance();

    // Calls reply->handOver() in its turn; pixels: those of its picture.
    void queue(PanelReply *reply, qint64 pixels);

protected:
    void customEvent(QEvent *event) override;

private:
    explicit PictureTurns(QObject *parent);

    // Hands over what this turn still takes, and has the next turn come after the loop's paints.
    void handOut();

    struct Waiting
    {
        QPointer<PanelReply> reply;
        qint64 pixels;
    };
    std::deque<Waiting> m_waiting;
    // The pixels handed over in this turn; a turn that handed over nothing takes any picture.
    qint64 m_handed = 0;
    // Pictures are being handed over.
    bool m_handing = false;
    // The end of this turn is on its way.
    bool m_ending = false;
};
