#pragma once

#include "numchklink_global.h"

#include <QMutex>
#include <QObject>
#include <QPair>
#include <QString>
#include <QVector>

namespace numchk {

// The number-check web service: one blocking method per operation, returning the reply text
// (JSON), "" after any failure, or "ABORT" after abort().
//
// Each call waits in a local event loop of the calling thread (events keep flowing; calls
// may nest). Calls from several threads at once are independent. Host and port texts may be
// empty: each call then takes the default client configuration of the local database.
class NUMCHKLINK_EXPORT NumChkLink : public QObject
{
    Q_OBJECT

public:
    NumChkLink(QString hostText, QString portText);
    ~NumChkLink() override;

    // Calls that start afterwards use these texts.
    void setHost(QString hostText, QString portText);
    // Ends every call in progress on this facade with "ABORT", unless its reply has arrived.
    // Any thread; a call that starts afterwards is not affected.
    void abort();

    // "GetCostInfo": fee records between two dates.
    QString getCostInfo(QString dateStart, QString dateEnd, QString userHash);

signals:
    void canceled();

private:
    QString call(const QString &method, const QVector<QPair<QString, QString>> &arguments);

    mutable QMutex m_textsLock;
    QString m_hostText;
    QString m_portText;
};

} // namespace numchk
