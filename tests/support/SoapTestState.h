#pragma once

#include "SoapTestServer.h"

#include <QHash>
#include <QMutex>

// What the test thread and the server thread share: the answer table and the requests.
class SoapTestState
{
public:
    struct Answer
    {
        enum Kind { Return, Fault, Http, Stall, Trickle };
        Kind kind = Fault;
        QString text;          // return value, fault string
        QString faultCode;
        int status = 0;
        QByteArray contentType;
        QByteArray body;
        int intervalMs = 0;
    };

    void setAnswer(const QString &method, const Answer &answer)
    {
        QMutexLocker lock(&m_mutex);
        m_answers.insert(method, answer);
    }

    // Key of an answer for one argument value of a method.
    static QString argumentKey(const QString &method, const QString &name, const QString &value)
    {
        return method + QLatin1Char('\n') + name + QLatin1Char('=') + value;
    }

    Answer answer(const QString &method, const QVector<QPair<QString, QString>> &arguments = {}) const
    {
        QMutexLocker lock(&m_mutex);
        for (const auto &argument : arguments) {
            const auto found = m_answers.constFind(argumentKey(method, argument.first, argument.second));
            if (found != m_answers.constEnd())
                return *found;
        }
        Answer fallback;
        fallback.faultCode = QStringLiteral("Server");
        fallback.text = QStringLiteral("No answer set for ") + method;
        return m_answers.value(method, fallback);
    }

    void record(const SoapTestServer::Request &request)
    {
        QMutexLocker lock(&m_mutex);
        m_requests.append(request);
    }

    QVector<SoapTestServer::Request> requests() const
    {
        QMutexLocker lock(&m_mutex);
        return m_requests;
    }

private:
    mutable QMutex m_mutex;
    QHash<QString, Answer> m_answers;
    QVector<SoapTestServer::Request> m_requests;
};
