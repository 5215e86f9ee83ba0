/*
 * Seeds a generator with the time, takes a value below 9999, pads it with zeros and keeps four
 * digits; 42 gives "0000042", then "0042".
 */
#include "ValidateCode.h"

#include <QRandomGenerator>
#include <QTime>

quint32 ValidateCode::currentSeed()
{
    const QTime now = QTime::currentTime();
    return quint32(now.second() * 1000 + now.msec());
}

QString ValidateCode::fromSeed(quint32 seed)
{
    QRandomGenerator generator(seed);
    // Modulo 9999: "9999" never occurs.
    const quint32 n = generator.generate() % 9999;
    return (QStringLiteral("00000") + QString::number(n)).right(4);
}
