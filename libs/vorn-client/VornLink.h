#pragma once

#include "vornlink_global.h"

#include <QObject>
#include <QPair>
#include <QString>
#include <QVector>

namespace vorn {

// The workbench and real-number service as the segment recommendation uses it. Calls,
// results, abort() and the wire form are those of VornLink2; the sign-on hash (userHash) and
// the signature (authCode) are never written to the debug output.
class VORNLINK_EXPORT VornLink : public QObject
{
    Q_OBJECT

public:
    VornLink(QString host, QString port);
    ~VornLink() override;

    // Ends every call in progress on this facade with "ABORT", unless its reply has arrived.
    // Any thread; a call that starts afterwards is not affected.
    void abort();

    // clientVer, mcode (the application hash), userHash, option1, option2.
    QString getRecommendSeg(QString version, QString appHash, QString userHash, QString option1,
                            QString option2);
    // userHash.
    QString getUserJSJCServiceInfo(QString userHash);
    // src ("hv-" + version), authCode (the signature).
    QString getSysParam(QString src, QString authCode);

signals:
    void canceled();

private:
    QString call(const QString &method, const QVector<QPair<QString, QString>> &arguments);

    const QString m_host;
    const QString m_port;
};

} // namespace vorn
