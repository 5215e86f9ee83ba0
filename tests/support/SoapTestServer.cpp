/*
 * Each answer method fills one SoapTestState::Answer of its kind and stores it under the method
 * name, or under the argument key for the variants that take one argument, replacing whatever was
 * stored there before. The state is shared with the handlers in the listener's thread, so an
 * answer set while the server is running applies to the next request. requests, waitForRequests
 * and cutAnswers only read what those handlers record.
 */
#include "SoapTestServer.h"

#include "SoapTestListener.h"
#include "SoapTestState.h"
#include "TestBound.h"

#include <QDeadlineTimer>
#include <QThread>

// Port 0 lets the system choose a free port; port() reports the one chosen.
SoapTestServer::SoapTestServer()
    : SoapTestServer(QHostAddress(QHostAddress::LocalHost), 0)
{
}

SoapTestServer::SoapTestServer(const QHostAddress &address, quint16 port)
    : m_state(std::make_shared<SoapTestState>())
    , m_listener([state = m_state] { return std::make_unique<SoapTestListener>(state); }, address, port)
{
}

void SoapTestServer::answerReturn(const QString &method, const QString &returnText)
{
    SoapTestState::Answer answer;
    answer.kind = SoapTestState::Answer::Return;
    answer.text = returnText;
    m_state->setAnswer(method, answer);
}

void SoapTestServer::answerReturn(const QString &method, const QString &argumentName,
                                  const QString &argumentValue, const QString &returnText)
{
    SoapTestState::Answer answer;
    answer.kind = SoapTestState::Answer::Return;
    answer.text = returnText;
    // Looked up before the plain method entry whenever the request carries that argument with that
    // value.
    m_state->setAnswer(SoapTestState::argumentKey(method, argumentName, argumentValue), answer);
}

void SoapTestServer::answerFault(const QString &method, const QString &faultCode, const QString &faultString)
{
    SoapTestState::Answer answer;
    answer.kind = SoapTestState::Answer::Fault;
    answer.faultCode = faultCode;
    answer.text = faultString;
    m_state->setAnswer(method, answer);
}

void SoapTestServer::answerHttp(const QString &method, int status, const QByteArray &contentType, const QByteArray &body)
{
    SoapTestState::Answer answer;
    answer.kind = SoapTestState::Answer::Http;
    answer.status = status;
    answer.contentType = contentType;
    answer.body = body;
    m_state->setAnswer(method, answer);
}

void SoapTestServer::answerEncoded(const QString &method, const QByteArray &contentEncoding,
                                   const QByteArray &body)
{
    SoapTestState::Answer answer;
    answer.kind = SoapTestState::Answer::Encoded;
    // Always 200, and sent without a Content-Length; the handler closes the connection after the
    // body.
    answer.status = 200;
    answer.contentType = "text/xml; charset=utf-8";
    answer.contentEncoding = contentEncoding;
    answer.body = body;
    m_state->setAnswer(method, answer);
}

void SoapTestServer::setHostile(const QString &value)
{
    m_state->setHostile(value);
}

void SoapTestServer::answerOversized(const QString &method, qint64 size)
{
    SoapTestState::Answer answer;
    answer.kind = SoapTestState::Answer::Oversized;
    answer.size = size;
    m_state->setAnswer(method, answer);
}

void SoapTestServer::answerStall(const QString &method)
{
    SoapTestState::Answer answer;
    answer.kind = SoapTestState::Answer::Stall;
    m_state->setAnswer(method, answer);
}

void SoapTestServer::answerTrickle(const QString &method, const QString &returnText, int intervalMs)
{
    SoapTestState::Answer answer;
    answer.kind = SoapTestState::Answer::Trickle;
    answer.text = returnText;
    answer.intervalMs = intervalMs;
    m_state->setAnswer(method, answer);
}

void SoapTestServer::answerTrickle(const QString &method, const QString &argumentName,
                                   const QString &argumentValue, const QString &returnText,
                                   int intervalMs)
{
    SoapTestState::Answer answer;
    answer.kind = SoapTestState::Answer::Trickle;
    answer.text = returnText;
    answer.intervalMs = intervalMs;
    m_state->setAnswer(SoapTestState::argumentKey(method, argumentName, argumentValue), answer);
}

QVector<SoapTestServer::Request> SoapTestServer::requests() const
{
    return m_state->requests();
}

bool SoapTestServer::waitForRequests(int count) const
{
    const QDeadlineTimer bound = TestBound::deadline();
    // Polls every 2 ms without running this thread's event loop; the server's own thread fills the
    // requests meanwhile. A count of 0 or less returns true at once.
    while (requests().size() < count) {
        if (bound.hasExpired())
            return false;
        QThread::msleep(2);
    }
    return true;
}

int SoapTestServer::cutAnswers() const
{
    return m_state->cutAnswers();
}

QVector<QPair<QString, QString>> SoapTestServer::arguments(const QStringList &names, const QStringList &values)
{
    QVector<QPair<QString, QString>> result;
    // Missing values become empty strings and extra values are ignored: names {"a","b"} with
    // values {"1"} give ("a","1") and ("b","").
    for (int i = 0; i < names.size(); ++i)
        result.append({names.at(i), values.value(i)});
    return result;
}
