#pragma once

#include "vornlink_global.h"

#include <QObject>
#include <QPair>
#include <QString>
#include <QVector>

namespace vorn {

// What both facades of the workbench and real-number service share: one blocking method per
// operation, returning the reply text (JSON), "" after any failure, or "ABORT" after abort().
//
// Built with the service host (KOVDataBase::getVornHost()) and a port text, which follows the
// services' port rule: "80" and "86" both reach the service port. Each call makes its own
// call object in the calling thread and waits in a local event loop there (events keep
// flowing), so a facade made in the graphical thread serves a worker thread, and calls from
// several threads at once are independent.
//
// On the wire an operation is the method's name with an upper-case first letter; the
// arguments go out in the method's order under the names listed with each method. The sign-on
// hash (userHash) and the signature (authCode) are never written to the debug output.
class VORNLINK_EXPORT VornFacade : public QObject
{
    Q_OBJECT

public:
    ~VornFacade() override;

    // Ends every call in progress on this facade with "ABORT", unless its reply has arrived.
    // Any thread; a call that starts afterwards is not affected.
    void abort();

    // src ("hv-" + version), authCode (the signature).
    QString getSysParam(QString src, QString authCode);

signals:
    void canceled();

protected:
    VornFacade(QString host, QString port);

    QString call(const QString &method, const QVector<QPair<QString, QString>> &arguments);

private:
    const QString m_host;
    const QString m_port;
};

} // namespace vorn
