#pragma once

#include "numchklink_global.h"

#include <QMap>
#include <QString>
#include <QThread>

#include <atomic>

namespace numchk {

// The work one run of SegmentUpdate performs.
enum SegmentUpdateMethod {
    CheckBaseVersion = 0, // asks whether the service has a newer base segment table
    UpdateBaseSeg = 1,    // the check, then the download and installation of the base table
    UpdateDynamicSeg = 2, // downloads and installs the dynamic figures of parameter "areacode"
    QuerySingleSeg = 3,   // reports the figures of parameter "seg"
};

// Keeps the local segment database in step with the number-check service, on a thread of its
// own. Configure with setMethod() and setPara() before start(); each run reports through
// updateProgress(), ends with updateFinished(), and may be started again once it has ended.
//
// The service is reached through the default client configuration of the local database.
// Each download step writes and unpacks its archive in a folder of its own under the private
// temporary folder and removes that folder when it ends, so runs of several objects at once
// never share or delete each other's files.
//
// abort() stops a run before it unpacks a downloaded archive, and an installation under way at
// its next part (the installed set stays, its filled copy goes at the next installation); the
// service call under way runs to its end (or to the transport's watchdog). Owners call abort(),
// then wait(), then delete the object.
class NUMCHKLINK_EXPORT SegmentUpdate : public QThread
{
    Q_OBJECT

public:
    explicit SegmentUpdate(QObject *parent = nullptr);
    ~SegmentUpdate() override;

    void setMethod(SegmentUpdateMethod method);
    // Keys read: "areacode" (UpdateDynamicSeg) and "seg" (QuerySingleSeg).
    void setPara(QString key, QString value);
    // Any thread; never cleared.
    void abort();

    // The steps of a run; they run on the worker thread.
    bool checkBaseSegVersion();
    void updateSegmentBaseInfo();
    void updateSegmentChkInfo();
    void getSingleSegDyInfo();
    // Unpack the run's archive in workDir into workDir + "/halvane".
    bool extractBase(const QString &workDir);
    bool extractDynamic(const QString &workDir);

signals:
    void updateFinished();
    // code: 0 under way, 1 done, below 0 a failure (see the texts).
    void updateProgress(QString msg, int code);
    // The segment count of a newer base version.
    void newNumbers(QString count);

protected:
    void run() override;

private:
    bool extract(const QString &archive, const QString &folder);

    SegmentUpdateMethod m_method = UpdateBaseSeg;
    QMap<QString, QString> m_parameters;
    std::atomic_bool m_abort{false};
    QString m_message;
};

} // namespace numchk
