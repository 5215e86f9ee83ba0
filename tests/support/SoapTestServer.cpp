#include "SoapTestServer.h"

#include "SoapTestListener.h"
#include "SoapTestState.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QSemaphore>
#include <QThread>

SoapTestServer::SoapTestServer()
    : m_state(std::make_shared<SoapTestState>())
{
    QSemaphore listening;
    m_thread = QThread::create([this, &listening] {
        SoapTestListener listener(m_state);
        listener.listen(QHostAddress::LocalHost, 0);
        m_port = listener.serverPort();
        listening.release();
        QEventLoop loop; // ended by quit() of the thread
        loop.exec();
    });
    m_thread->start();
    listening.acquire();
}

SoapTestServer::~SoapTestServer()
{
    m_thread->quit();
    m_thread->wait();
    delete m_thread;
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

QVector<SoapTestServer::Request> SoapTestServer::requests() const
{
    return m_state->requests();
}
