/*
 * Implements the facade by building, for each call, the arguments the service expects and running
 * it through a fresh WOOL object. Pack paths are split by PackPath, and file contents are
 * Base64-encoded by FileBase64. File names are reduced to the local code page, and "params" texts
 * come from ParamsText. abort() reaches the running calls only through the canceled signal that
 * callService connects.
 */
#include "WoolLink.h"

#include "ParamsText_p.h"
#include "WOOL_p.h"
#include "constants.h"

#include <base/GbkMd5.h>
#include <soapcall/FileBase64.h>
#include <soapcall/PackPath.h>

#include <QFileInfo>

namespace wool {

namespace {

// Looked up again on every call, so changing the variable at run time affects the next call; a
// variable that is set but empty falls back to the build-time host.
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

// One call object per call, so that calls from several threads never share one; a cancel
// reaches a call of another thread queued, through its waiting loop.
template<typename Operation>
QString callService(WoolLink *link, Operation operation)
{
    WOOL call(serviceHost(), QString::fromLatin1(ServicePortText));
    // The connection ends when call is destroyed on return, so a later abort() never reaches a
    // finished call.
    QObject::connect(link, &WoolLink::canceled, &call, &SoapCall::onCanceled);
    return operation(call);
}

} // namespace

WoolLink::WoolLink() = default;

WoolLink::~WoolLink() = default;

void WoolLink::abort()
{
    // Each call still waiting has connected this signal to its own onCanceled, so one emit reaches
    // all of them.
    emit canceled();
}

QString WoolLink::UserServiceVerify(QString funcName, QString paraList, QString userHash)
{
    return callService(this, [&](WOOL &call) { return call.UserServiceVerify(funcName, paraList, userHash); });
}

QString WoolLink::PackTran(QString packPath, QString userHash)
{
    // A pack that cannot be read still goes out, empty, with the MD5 of the empty text. Base64
    // is ASCII, so the GBK bytes hashed are the text's own.
    const QString content = FileBase64::encode(packPath);
    // The name, key, number, count and MD5 all come from the path's shape, not from the file.
    const PackPath pack(packPath);
    return callService(this, [&](WOOL &call) {
        // The number goes out as packNo; only the file name is reduced to the local code page, and
        // the hash is taken of the Base64 text, not of the file's bytes.
        return call.PackTran(localText(pack.fileName()), pack.key(), pack.number(), content,
                             GbkMd5::hex(content), userHash);
    });
}

QString WoolLink::PackMerge(QString packPath, QString userHash)
{
    const PackPath pack(packPath);
    return callService(this, [&](WOOL &call) {
        // The file MD5 is sent as the path's suffix states it; the pack files are not read here.
        return call.PackMerge(localText(pack.fileName()), pack.key(), pack.count(), pack.fileMd5(), userHash);
    });
}

QString WoolLink::SubmitfhymFile(QString fileName, QString fileHash, QString fileType, QString memo,
                                 QString userHash)
{
    // The merge hash goes in the content slot, and the encode type "PackMerge" marks it as a hash
    // rather than file data.
    const QString params = ParamsText::submission(localText(fileName), fileHash,
                                                  QStringLiteral("PackMerge"), fileType, memo);
    return callService(this, [&](WOOL &call) { return call.SubmitfhymFile(params, userHash); });
}

QString WoolLink::SubmitfhymFile(QString filePath, QString fileType, QString memo, QString userHash)
{
    // Only the file name, without its folder, is sent; the whole file goes inline as Base64 with
    // encode type "BASE64".
    const QString params = ParamsText::submission(localText(QFileInfo(filePath).fileName()),
                                                  FileBase64::encode(filePath), QStringLiteral("BASE64"),
                                                  fileType, memo);
    return callService(this, [&](WOOL &call) { return call.SubmitfhymFile(params, userHash); });
}

QString WoolLink::GetfhymTask(QString userHash)
{
    return callService(this, [&](WOOL &call) { return call.GetfhymTask(userHash); });
}

QString WoolLink::GetfhymHt(int inDays, QString userHash)
{
    // Built before the call, so the call object only forwards finished text.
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
    // Both dates are escaped into the JSON text; their format is not checked here.
    const QString params = ParamsText::dateRange(dateStart, dateEnd);
    return callService(this, [&](WOOL &call) { return call.GetCostInfo(params, userHash); });
}

QString WoolLink::GetChargeInfo(QString dateStart, QString dateEnd, QString userHash)
{
    // The same date-range text as GetCostInfo, sent under another operation.
    const QString params = ParamsText::dateRange(dateStart, dateEnd);
    return callService(this, [&](WOOL &call) { return call.GetChargeInfo(params, userHash); });
}

QString WoolLink::GetSysParam(QString src, QString authCode)
{
    // The only operation that takes an auth code instead of a user hash.
    return callService(this, [&](WOOL &call) { return call.GetSysParam(src, authCode); });
}

} // namespace wool
