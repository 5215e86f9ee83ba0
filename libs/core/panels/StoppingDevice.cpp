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
    std::memcpy(data, m_body.constData() + pos(), size_t(count));
    return count;
}
