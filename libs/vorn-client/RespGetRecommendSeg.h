#pragma once

#include "vornlink_global.h"

#include <soapcall/ReplyOutcome.h>

#include <QString>

namespace vorn {

// Reply of VornLink::getRecommendSeg ("GetRecommendSeg"): on code 0 or more,
// "segRecInfo", the recommendation zip file as Base64 text.
class VORNLINK_EXPORT RespGetRecommendSeg : public ReplyOutcome
{
public:
    explicit RespGetRecommendSeg(QString text);

    QString getSegRecInfo() const { return m_segRecInfo; }

private:
    QString m_segRecInfo;
};

} // namespace vorn
