#pragma once

#include <soapcall/SoapCall.h>

namespace wool {

// One blocking call to the anti-abuse service (see SoapCall): one method per operation,
// taking the argument values already built, in the order the service expects them, and
// returning the reply text. The port text follows the services' port rule.
class WOOL : public SoapCall
{
public:
    WOOL(const QString &host, const QString &portText);

    QString GetSysParam(const QString &src, const QString &authCode);
    QString PackTran(const QString &fileName, const QString &packKey, const QString &packNo,
                     const QString &packContent, const QString &packMd5, const QString &userHash);
    QString PackMerge(const QString &fileName, const QString &packKey, const QString &packCount,
                      const QString &fileMd5, const QString &userHash);
    QString UserServiceVerify(const QString &funcName, const QString &paraList, const QString &userHash);
    QString SubmitfhymFile(const QString &params, const QString &userHash);
    QString DlfhymResultFile(const QString &taskId, const QString &userHash);
    QString GetfhymTask(const QString &userHash);
    QString GetfhymHt(const QString &params, const QString &userHash);
    QString GetUserBalance(const QString &userHash);
    QString GetChargeInfo(const QString &params, const QString &userHash);
    QString GetCostInfo(const QString &params, const QString &userHash);
};

} // namespace wool
