#pragma once

#include "VornFacade.h"
#include "vornlink_global.h"

#include <QString>

namespace vorn {

// The workbench and real-number service as the segment recommendation uses it (calls, results,
// abort() and the wire form: VornFacade).
class VORNLINK_EXPORT VornLink : public VornFacade
{
    Q_OBJECT

public:
    VornLink(QString host, QString port);
    ~VornLink() override;

    // clientVer, mcode (the application hash), userHash, option1, option2.
    QString getRecommendSeg(QString version, QString appHash, QString userHash, QString option1,
                            QString option2);
    // userHash.
    QString getUserJSJCServiceInfo(QString userHash);
};

} // namespace vorn
