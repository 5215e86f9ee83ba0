#pragma once

#include <user/XValidateLabel.h>

#include <DbTestFixture.h>
#include <SoapTestServer.h>
#include <SqlTestHelpers.h>

#include <QLabel>
#include <QWidget>

// The account dialogs' tests: the private databases with the sign-on host on 127.0.0.1, and
// a SOAP test server per test at the service port.
namespace UserTest {

constexpr char AppHash[] = "apphash-0c1d";

inline bool pointServiceAt(const SoapTestServer &server)
{
    qputenv("KOV_SERVICE_PORT", QByteArray::number(server.port()));
    return SqlTest::exec(QStringLiteral("update sys.config set value='127.0.0.1' where name='sso_host'"));
}

inline XValidateLabel *captcha(QWidget *dialog)
{
    return dialog->findChild<XValidateLabel *>();
}

template<typename T>
T *child(QWidget *parent, const char *name)
{
    return parent->findChild<T *>(QString::fromLatin1(name));
}

// The arguments of the requests of one method, in arrival order.
inline QVector<QVector<QPair<QString, QString>>> sent(const SoapTestServer &server,
                                                      const QString &method)
{
    QVector<QVector<QPair<QString, QString>>> result;
    for (const SoapTestServer::Request &request : server.requests()) {
        if (request.method == method)
            result.append(request.arguments);
    }
    return result;
}

inline QStringList values(const QVector<QPair<QString, QString>> &arguments)
{
    QStringList result;
    for (const auto &argument : arguments)
        result.append(argument.second);
    return result;
}

} // namespace UserTest
