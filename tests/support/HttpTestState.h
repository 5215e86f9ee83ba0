#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>

// What the test thread and the server thread share: the answer table and the requests.
class HttpTestState
{
public:
    struct Answer
    {
        int status = 404;
        QList<QByteArray> headers;
        QByteArray body = "Not Found";
        bool stall = false;
        // The connection closes as the request comes, without an answer.
        bool closed = false;
        // False: the body goes without a length, ended by closing the connection.
        bool lengthDeclared = true;
        // Not negative: after the head (status 200, no length), a body that never ends, in
        // pieces of 64 KiB as fast as the client reads (0) or of 1 KiB every so many ms.
        int endlessIntervalMs = -1;
    };

    void setAnswer(const QString &path, const Answer &answer)
    {
        QMutexLocker lock(&m_mutex);
        m_answers.insert(path, answer);
    }

    Answer answer(const QString &path) const
    {
        QMutexLocker lock(&m_mutex);
        return m_answers.value(path);
    }

    void record(const QString &target)
    {
        QMutexLocker lock(&m_mutex);
        m_requests.append(target);
    }

    QStringList requests() const
    {
        QMutexLocker lock(&m_mutex);
        return m_requests;
    }

private:
    mutable QMutex m_mutex;
    QHash<QString, Answer> m_answers;
    QStringList m_requests;
};
