/*
 * Turns each quick-check and self-selected-number operation into one blocking VornFacade::call,
 * listing its wire argument names in the order they go out and returning the reply text untouched.
 * Most methods only forward their strings; packTran and packMerge build their fields from a pack
 * path through PackPath, and packTran also reads the pack file as Base64 and sends that text's
 * MD5. VornLink2 holds no state of its own, so calls on one object do not depend on each other.
 */
#include "VornLink2.h"

#include <base/GbkMd5.h>
#include <soapcall/FileBase64.h>
#include <soapcall/PackPath.h>

#include <QFileInfo>

namespace vorn {

VornLink2::VornLink2(QString host, QString port)
    : VornFacade(host, port)
{
}

VornLink2::~VornLink2() = default;

QString VornLink2::getShkjInfo(QString type, QString userHash, QString src)
{
    return call(QStringLiteral("GetShkjInfo"),
                {{QStringLiteral("type"), type},
                 {QStringLiteral("userHash"), userHash},
                 {QStringLiteral("src"), src}});
}

// funcArgs carries the operation's figures as one text; nothing here parses it, and
// RespUserServiceVerify reads the code and memo that come back.
QString VornLink2::userServiceVerify(QString funcName, QString funcArgs, QString userHash)
{
    return call(QStringLiteral("UserServiceVerify"),
                {{QStringLiteral("funcName"), funcName},
                 {QStringLiteral("funcArgs"), funcArgs},
                 {QStringLiteral("userHash"), userHash}});
}

// packMD5 is the hex digest computed over the same Base64 text that goes out as packContent, not
// over the file's raw bytes; the whole pack is held in memory as one string.
QString VornLink2::packTran(QString packPath, QString userHash)
{
    const QString content = FileBase64::encode(packPath);
    // All pack fields come from the path's suffix, none from the file's content.
    const PackPath pack(packPath);
    return call(QStringLiteral("PackTran"),
                {{QStringLiteral("fileName"), pack.fileName()},
                 {QStringLiteral("packKey"), pack.key()},
                 {QStringLiteral("packNo"), pack.number()},
                 {QStringLiteral("packContent"), content},
                 {QStringLiteral("packMD5"), GbkMd5::hex(content)},
                 {QStringLiteral("userHash"), userHash}});
}

// Sends no file content: every field comes from the one pack path, and fileMD5 is the hash the
// path carries, not one computed here; packCount takes the place of packTran's packNo.
QString VornLink2::packMerge(QString packPath, QString userHash)
{
    const PackPath pack(packPath);
    return call(QStringLiteral("PackMerge"),
                {{QStringLiteral("fileName"), pack.fileName()},
                 {QStringLiteral("packKey"), pack.key()},
                 {QStringLiteral("packCount"), pack.count()},
                 {QStringLiteral("fileMD5"), pack.fileMd5()},
                 {QStringLiteral("userHash"), userHash}});
}

// The parameters fileHash and encodeType go out as fileContent and fcEncodeType; no file is read
// here.
QString VornLink2::submitShkjFile(QString fileName, QString fileHash, QString encodeType,
                                  QString fileType, QString memo, QString userHash)
{
    // Callers name the merged file by its local path; the service gets its name only.
    return call(QStringLiteral("SubmitShkjFile"),
                {{QStringLiteral("fileName"), QFileInfo(fileName).fileName()},
                 {QStringLiteral("fileContent"), fileHash},
                 {QStringLiteral("fcEncodeType"), encodeType},
                 {QStringLiteral("fileType"), fileType},
                 {QStringLiteral("memo"), memo},
                 {QStringLiteral("userHash"), userHash}});
}

QString VornLink2::dlShkjResultFile(QString ltfId, QString userHash)
{
    return call(QStringLiteral("DlShkjResultFile"),
                {{QStringLiteral("ltfid"), ltfId}, {QStringLiteral("userHash"), userHash}});
}

QString VornLink2::getUserSHKJServiceInfo(QString userHash)
{
    return call(QStringLiteral("GetUserSHKJServiceInfo"), {{QStringLiteral("userHash"), userHash}});
}

QString VornLink2::getUserSHXZServiceInfo(QString userHash)
{
    return call(QStringLiteral("GetUserSHXZServiceInfo"), {{QStringLiteral("userHash"), userHash}});
}

// Same argument names and order as getShkjInfo; only the operation name differs.
QString VornLink2::getZxshTaskInfo(QString type, QString userHash, QString src)
{
    return call(QStringLiteral("GetZxshTaskInfo"),
                {{QStringLiteral("type"), type},
                 {QStringLiteral("userHash"), userHash},
                 {QStringLiteral("src"), src}});
}

QString VornLink2::getUsrSlfSltPackSltInfo(QString userHash)
{
    return call(QStringLiteral("GetUsrSlfSltPackSltInfo"), {{QStringLiteral("userHash"), userHash}});
}

// getSegRealPnumInfo takes the same arguments; only the operation name tells the pack query from
// the segment one.
QString VornLink2::getPackRealPnumInfo(QString province, QString city, QString userHash)
{
    return call(QStringLiteral("GetPackRealPnumInfo"),
                {{QStringLiteral("province"), province},
                 {QStringLiteral("city"), city},
                 {QStringLiteral("userHash"), userHash}});
}

QString VornLink2::getSegRealPnumInfo(QString province, QString city, QString userHash)
{
    return call(QStringLiteral("GetSegRealPnumInfo"),
                {{QStringLiteral("province"), province},
                 {QStringLiteral("city"), city},
                 {QStringLiteral("userHash"), userHash}});
}

// Every argument is already text: packnoList and segList must arrive in the service's list form
// and the numbers already formatted, since nothing here checks or converts them.
QString VornLink2::submitZxshTask(QString province, QString city, QString updateDays, QString isp,
                                  QString sltType, QString packnoList, QString segList,
                                  QString needNum, QString userHash)
{
    return call(QStringLiteral("SubmitZxshTask"),
                {{QStringLiteral("province"), province},
                 {QStringLiteral("city"), city},
                 {QStringLiteral("updateDays"), updateDays},
                 {QStringLiteral("isp"), isp},
                 {QStringLiteral("sltType"), sltType},
                 {QStringLiteral("packnoList"), packnoList},
                 {QStringLiteral("segList"), segList},
                 {QStringLiteral("needNum"), needNum},
                 {QStringLiteral("userHash"), userHash}});
}

QString VornLink2::dlZxshResultFile(QString ssid, QString userHash)
{
    return call(QStringLiteral("DlZxshResultFile"),
                {{QStringLiteral("ssid"), ssid}, {QStringLiteral("userHash"), userHash}});
}

QString VornLink2::submitHmyy(QString province, QString city, QString isp, QString userHash)
{
    return call(QStringLiteral("SubmitHmyy"),
                {{QStringLiteral("province"), province},
                 {QStringLiteral("city"), city},
                 {QStringLiteral("isp"), isp},
                 {QStringLiteral("userHash"), userHash}});
}

QString VornLink2::getMyHmyyInfo(QString userHash)
{
    return call(QStringLiteral("GetMyHmyyInfo"), {{QStringLiteral("userHash"), userHash}});
}

// The wire name is ordid in lower case, unlike the parameter ordId.
QString VornLink2::delHmyy(QString ordId, QString userHash)
{
    return call(QStringLiteral("DelHmyy"),
                {{QStringLiteral("ordid"), ordId}, {QStringLiteral("userHash"), userHash}});
}

QString VornLink2::getHotAreaUpdateInfo(QString userHash)
{
    return call(QStringLiteral("GetHotAreaUpdateInfo"), {{QStringLiteral("userHash"), userHash}});
}

// Its reply text is what RespGetUserZXSHServiceInfo parses.
QString VornLink2::getUserZXSHServiceInfo(QString userHash)
{
    return call(QStringLiteral("GetUserZXSHServiceInfo"), {{QStringLiteral("userHash"), userHash}});
}

} // namespace vorn
