#pragma once

#include <QMap>
#include <QMutex>
#include <QString>
#include <QThread>

#include <atomic>

namespace vorn {
class VornLink;
}

// Downloads today's segment recommendations for the recommendation page, one pass per
// start and at most one download per account map handed over: GetRecommendSeg, the Base64
// archive written to "kov_recseg.zip" of the private temporary folder, unpacked into
// "kovtemp/rec/", the first "csv" file in name order loaded into the recommendation table.
// dataSync() follows every pass that ran, loaded or not.
//
// Built in the graphical thread; setAccountInfo() and stopSync() come from there, and a pass
// copies the map at its start. Start passes with startPass(): stopSync() ends the pass it
// follows, a download in progress included.
class AutoSyncData : public QThread
{
    Q_OBJECT

public:
    AutoSyncData();
    ~AutoSyncData() override;

    void startPass();
    void stopSync();

public slots:
    void setAccountInfo(QMap<QString, QString> accountInfo);

signals:
    void dataSync();

protected:
    void run() override;

private:
    bool syncRecommendSeg(const QString &userHash);
    QString fetchRecommendSeg(const QString &userHash);
    QString extractZipFile(const QString &archive);

    QMutex m_inputLock;
    QMap<QString, QString> m_accountInfo;
    bool m_changed = true;
    std::atomic_bool m_abort{false};
    vorn::VornLink *m_vornLink;
};
