/*
 * Holds the answer table, the recorded requests, the hostile value and the count of cut answers
 * behind one mutex, so that the test thread setting answers and the server thread recording
 * requests can share them. A lookup first tries the per-argument keys in the order of the
 * request's arguments, then the method name, and without either gives a Server fault. Hostile mode
 * rewrites the JSON strings of Return and Trickle answers as they are looked up, leaving the
 * stored entries as they were.
 */
#pragma once

#include "SoapTestServer.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>

// What the test thread and the server thread share: the answer table and the requests.
class SoapTestState
{
public:
    // One entry of the table; kind chooses which of the other fields the handler reads.
    struct Answer
    {
        enum Kind { Return, Fault, Http, Encoded, Stall, Trickle, Oversized };
        // Fault by default, so the fallback built in answer() is a fault without setting a kind.
        Kind kind = Fault;
        QString text;          // return value, fault string
        QString faultCode;
        int status = 0;
        QByteArray contentType;
        QByteArray contentEncoding;
        QByteArray body;
        int intervalMs = 0;
        qint64 size = 0;       // Oversized: bytes of the return value
    };

    void setAnswer(const QString &method, const Answer &answer)
    {
        QMutexLocker lock(&m_mutex);
        m_answers.insert(method, answer);
    }

    // Key of an answer for one argument value of a method.
    static QString argumentKey(const QString &method, const QString &name, const QString &value)
    {
        // argumentKey("get", "id", "7") gives "get\nid=7".
        return method + QLatin1Char('\n') + name + QLatin1Char('=') + value;
    }

    void setHostile(const QString &value)
    {
        QMutexLocker lock(&m_mutex);
        m_hostile = value;
    }

    Answer answer(const QString &method, const QVector<QPair<QString, QString>> &arguments = {}) const
    {
        QMutexLocker lock(&m_mutex);
        // The first argument, in request order, that has its own entry wins over the rest and over
        // the method's entry.
        for (const auto &argument : arguments) {
            const auto found = m_answers.constFind(argumentKey(method, argument.first, argument.second));
            if (found != m_answers.constEnd())
                return hostile(*found);
        }
        Answer fallback;
        fallback.faultCode = QStringLiteral("Server");
        fallback.text = QStringLiteral("No answer set for ") + method;
        return hostile(m_answers.value(method, fallback));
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

    void recordCut()
    {
        QMutexLocker lock(&m_mutex);
        ++m_cutAnswers;
    }

    int cutAnswers() const
    {
        QMutexLocker lock(&m_mutex);
        return m_cutAnswers;
    }

private:
    // A JSON return value with every string in it replaced by the hostile value.
    Answer hostile(Answer answer) const
    {
        // Other kinds, and all answers while m_hostile is null, pass through unchanged.
        if (m_hostile.isNull() || (answer.kind != Answer::Return && answer.kind != Answer::Trickle))
            return answer;
        // Text that parses to neither an object nor an array is left as it is.
        const QJsonDocument document = QJsonDocument::fromJson(answer.text.toUtf8());
        if (document.isObject())
            answer.text = QString::fromUtf8(QJsonDocument(replaced(document.object()).toObject())
                                                    .toJson(QJsonDocument::Compact));
        else if (document.isArray())
            answer.text = QString::fromUtf8(QJsonDocument(replaced(document.array()).toArray())
                                                    .toJson(QJsonDocument::Compact));
        return answer;
    }

    QJsonValue replaced(const QJsonValue &value) const
    {
        // Only values are replaced; object keys, numbers, booleans and nulls keep what they were.
        if (value.isString())
            return m_hostile;
        if (value.isObject()) {
            QJsonObject object = value.toObject();
            for (auto it = object.begin(); it != object.end(); ++it)
                *it = replaced(*it);
            return object;
        }
        if (value.isArray()) {
            QJsonArray array = value.toArray();
            for (auto it = array.begin(); it != array.end(); ++it)
                *it = replaced(*it);
            return array;
        }
        return value;
    }

    // Mutable so that the const readers can lock it too.
    mutable QMutex m_mutex;
    QString m_hostile;
    QHash<QString, Answer> m_answers;
    QVector<SoapTestServer::Request> m_requests;
    int m_cutAnswers = 0;
};
