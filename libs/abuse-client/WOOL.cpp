/*
 * Maps each anti-abuse operation to a SoapCall::call with the operation name and an ordered list
 * of name/value pairs. The caller passes values already built; the service's own parameter
 * spellings are set here.
 */
#include "WOOL_p.h"

namespace wool {

// The port text is turned into a port by SoapCall::servicePort before the base is built.
WOOL::WOOL(const QString &host, const QString &portText)
    : SoapCall(host, SoapCall::servicePort(portText))
{
}

QString WOOL::GetSysParam(const QString &src, const QString &authCode)
{
    return call(QStringLiteral("GetSysParam"),
                {{QStringLiteral("src"), src}, {QStringLiteral("authCode"), authCode}});
}

QString WOOL::PackTran(const QString &fileName, const QString &packKey, const QString &packNo,
                       const QString &packContent, const QString &packMd5, const QString &userHash)
{
    // The pack's MD5 is sent under "packMD5"; the order of the pairs is the order the service
    // expects.
    return call(QStringLiteral("PackTran"),
                {{QStringLiteral("fileName"), fileName},
                 {QStringLiteral("packKey"), packKey},
                 {QStringLiteral("packNo"), packNo},
                 {QStringLiteral("packContent"), packContent},
                 {QStringLiteral("packMD5"), packMd5},
                 {QStringLiteral("userHash"), userHash}});
}

QString WOOL::PackMerge(const QString &fileName, const QString &packKey, const QString &packCount,
                        const QString &fileMd5, const QString &userHash)
{
    // Unlike PackTran, it sends the pack count rather than a pack number and content, and the MD5
    // of the whole file under "fileMD5".
    return call(QStringLiteral("PackMerge"),
                {{QStringLiteral("fileName"), fileName},
                 {QStringLiteral("packKey"), packKey},
                 {QStringLiteral("packCount"), packCount},
                 {QStringLiteral("fileMD5"), fileMd5},
                 {QStringLiteral("userHash"), userHash}});
}

QString WOOL::UserServiceVerify(const QString &funcName, const QString &paraList, const QString &userHash)
{
    // paraList is forwarded as given; nothing here builds or checks it.
    return call(QStringLiteral("UserServiceVerify"),
                {{QStringLiteral("funcName"), funcName},
                 {QStringLiteral("paraList"), paraList},
                 {QStringLiteral("userHash"), userHash}});
}

QString WOOL::SubmitfhymFile(const QString &params, const QString &userHash)
{
    // params is already a JSON text (see ParamsText::submission); it goes out as one string value.
    return call(QStringLiteral("SubmitfhymFile"),
                {{QStringLiteral("params"), params}, {QStringLiteral("userHash"), userHash}});
}

QString WOOL::DlfhymResultFile(const QString &taskId, const QString &userHash)
{
    // The task id goes out under the lower-case name "taskid".
    return call(QStringLiteral("DlfhymResultFile"),
                {{QStringLiteral("taskid"), taskId}, {QStringLiteral("userHash"), userHash}});
}

QString WOOL::GetfhymTask(const QString &userHash)
{
    // Only the user hash is needed, since the service lists that user's running tasks.
    return call(QStringLiteral("GetfhymTask"), {{QStringLiteral("userHash"), userHash}});
}

QString WOOL::GetfhymHt(const QString &params, const QString &userHash)
{
    // params holds the day window as JSON (ParamsText::days).
    return call(QStringLiteral("GetfhymHt"),
                {{QStringLiteral("params"), params}, {QStringLiteral("userHash"), userHash}});
}

QString WOOL::GetUserBalance(const QString &userHash)
{
    // Takes only the user hash, like GetfhymTask.
    return call(QStringLiteral("GetUserBalance"), {{QStringLiteral("userHash"), userHash}});
}

QString WOOL::GetChargeInfo(const QString &params, const QString &userHash)
{
    // params holds the date range as JSON (ParamsText::dateRange).
    return call(QStringLiteral("GetChargeInfo"),
                {{QStringLiteral("params"), params}, {QStringLiteral("userHash"), userHash}});
}

QString WOOL::GetCostInfo(const QString &params, const QString &userHash)
{
    // The same parameter shape as GetChargeInfo; only the operation name differs.
    return call(QStringLiteral("GetCostInfo"),
                {{QStringLiteral("params"), params}, {QStringLiteral("userHash"), userHash}});
}

} // namespace wool
