#include "WoolLink.h"

#include "PackPath.h"
#include "ParamsText.h"
#include "WOOL.h"
#include "constants.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

namespace wool {

namespace {

QString serviceHost()
{
    const QString host = qEnvironmentVariable(ServiceHostVariable);
    return host.isEmpty() ? QString::fromUtf8(DefaultServiceHost) : host;
}

// What the local code page can hold of the text, so the server never gets more than that.
QString localText(const QString &text)
{
    return QString::fromLocal8Bit(text.toLocal8Bit());
}

// Lower-case hexadecimal MD5 of an ASCII text.
QString md5Text(const QString &text)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toLatin1(), QCryptographicHash::Md5).toHex());
}

// A file's whole content as Base64 text; "" when it cannot be read.
QString base64Content(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromLatin1(file.readAll().toBase64());
}

// One call object per call, so that calls from several threads never share one; a cancel
// reaches a call of another thread queued, through its waiting loop.
template<typename Operation>
QString callService(WoolLink *link, Operation operation)
{
    WOOL call(serviceHost(), QString::fromLatin1(ServicePortText));
    QObject::connect(link, &WoolLink::canceled, &call, &SoapCall::onCanceled);
    return operation(call);
}

} // namespace

WoolLink::WoolLink() = default;

WoolLink::~WoolLink() = default;

void WoolLink::abort()
{
    emit canceled();
}

QString WoolLink::UserServiceVerify(QString funcName, QString paraList, QString userHash)
{
    return callService(this, [&](WOOL &call) { return call.UserServiceVerify(funcName, paraList, userHash); });
}

QString WoolLink::PackTran(QString packPath, QString userHash)
{
    const QString content = base64Content(packPath);
    const PackPath pack(packPath);
    return callService(this, [&](WOOL &call) {
        return call.PackTran(localText(pack.fileName), pack.key, pack.number, content, md5Text(content), userHash);
    });
}

QString WoolLink::PackMerge(QString packPath, QString userHash)
{
    const PackPath pack(packPath);
    return callService(this, [&](WOOL &call) {
        return call.PackMerge(localText(pack.fileName), pack.key, pack.count, pack.fileMd5, userHash);
    });
}

QString WoolLink::SubmitfhymFile(QString fileName, QString fileHash, QString fileType, QString memo,
                                 QString userHash)
{
    const QString params = ParamsText::submission(localText(fileName), fileHash,
                                                  QStringLiteral("PackMerge"), fileType, memo);
    return callService(this, [&](WOOL &call) { return call.SubmitfhymFile(params, userHash); });
}

QString WoolLink::SubmitfhymFile(QString filePath, QString fileType, QString memo, QString userHash)
{
    const QString params = ParamsText::submission(localText(QFileInfo(filePath).fileName()),
                                                  base64Content(filePath), QStringLiteral("BASE64"),
                                                  fileType, memo);
    return callService(this, [&](WOOL &call) { return call.SubmitfhymFile(params, userHash); });
}

QString WoolLink::GetfhymTask(QString userHash)
{
    return callService(this, [&](WOOL &call) { return call.GetfhymTask(userHash); });
}

QString WoolLink::GetfhymHt(int inDays, QString userHash)
{
    const QString params = ParamsText::days(inDays);
    return callService(this, [&](WOOL &call) { return call.GetfhymHt(params, userHash); });
}

QString WoolLink::DlfhymResultFile(QString taskId, QString userHash)
{
    return callService(this, [&](WOOL &call) { return call.DlfhymResultFile(taskId, userHash); });
}

QString WoolLink::GetUserBalance(QString userHash)
{
    return callService(this, [&](WOOL &call) { return call.GetUserBalance(userHash); });
}

QString WoolLink::GetCostInfo(QString dateStart, QString dateEnd, QString userHash)
{
    const QString params = ParamsText::dateRange(dateStart, dateEnd);
    return callService(this, [&](WOOL &call) { return call.GetCostInfo(params, userHash); });
}

QString WoolLink::GetChargeInfo(QString dateStart, QString dateEnd, QString userHash)
{
    const QString params = ParamsText::dateRange(dateStart, dateEnd);
    return callService(this, [&](WOOL &call) { return call.GetChargeInfo(params, userHash); });
}

QString WoolLink::GetSysParam(QString src, QString authCode)
{
    return callService(this, [&](WOOL &call) { return call.GetSysParam(src, authCode); });
}

} // namespace wool
