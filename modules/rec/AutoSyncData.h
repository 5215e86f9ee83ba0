#pragma once

#include <shared/common/PassThread.h>

#include <QString>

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
// copies the map at its start. Start passes with startPass() (see PassThread): stopSync() ends
// the pass it follows, a download in progress included.
class AutoSyncData : public PassThread
{
    Q_OBJECT

public:
    AutoSyncData();
    ~AutoSyncData() override;

    // abort() under the recommendation page's name.
    void stopSync();

signals:
    void dataSync();

protected:
    void runPass() override;
    void cancelCall() override;

private:
    bool syncRecommendSeg(const QString &userHash);
    QString fetchRecommendSeg(const QString &userHash);
    QString extractZipFile(const QString &archive);

    vorn::VornLink *m_vornLink;
};
