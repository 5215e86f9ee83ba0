#pragma once

#include "vornlink_global.h"

#include <QString>

namespace vorn {

// Reply of VornLink::getRecommendSeg ("GetRecommendSeg"): on code 0 or more,
// "segRecInfo", the recommendation zip file as Base64 text.
class VORNLINK_EXPORT RespGetRecommendSeg
{
public:
    explicit RespGetRecommendSeg(QString text);

    int getRtnCode() const { return m_rtnCode; }
    QString getRtnMemo() const { return m_rtnMemo; }
    QString getSegRecInfo() const { return m_segRecInfo; }

private:
    int m_rtnCode;
    QString m_rtnMemo;
    QString m_segRecInfo;
};

} // namespace vorn
