#include "StoppingDevice_p.h"

#include <cstring>

StoppingDevice::StoppingDevice(const QByteArray &body, const std::atomic_bool &stop)
    : m_body(body)
    , m_stop(stop)
{
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

qint64 StoppingDevice::readData(char *data, qint64 maxSize)
{
    if (m_stop.load())
        return -1;
    const qint64 count = qBound<qint64>(0, m_body.size() - pos(), maxSize);
    // A read of no bytes may come with no buffer (an icon entry of size 0).
    if (count > 0)
        std::memcpy(data, m_body.constData() + pos(), size_t(count));
    return count;
}
