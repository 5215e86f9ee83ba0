#pragma once

#include <QByteArray>
#include <QIODevice>

#include <atomic>

// A read-only device over a body whose reads fail once stop is set, so that a reader that
// decodes as it reads (libjpeg through Qt's reader) runs out of input at its next read and
// ends the frame. Not a QBuffer: Qt's JPEG reader hands a QBuffer's whole data to libjpeg at
// once. Opened unbuffered, so each read asks the flag.
class StoppingDevice : public QIODevice
{
public:
    StoppingDevice(const QByteArray &body, const std::atomic_bool &stop);

    qint64 size() const override { return m_body.size(); }

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    const QByteArray m_body;
    const std::atomic_bool &m_stop;
};
