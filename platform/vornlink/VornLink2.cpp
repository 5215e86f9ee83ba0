/*
 * Wraps each remote operation of the service as a method that names the operation and its
 * arguments and returns the reply text unchanged. Every method passes through call(), which builds
 * a fresh Vorn from this object, the host and the port for that single request. packTran reads a
 * pack file and sends it as Base64 with an MD5. packMerge sends only what the pack's path encodes.
 * Both take the key, count, number and file MD5 from that path through PackPath.
 */
#include "VornLink2.h"

#include "Vorn.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace vorn {

namespace {

// Lower-case hexadecimal MD5 of the text's local 8-bit form.
QString md5Text(const QString &text)
{
    // Hashes the text's local 8-bit bytes, so any text is hashed in its converted form rather than
    // as UTF-16.
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toLocal8Bit(), QCryptographicHash::Md5).toHex());
}

// What the local code page can hold of the text, so the server never gets more than that.
QString localText(const QString &text)
{
    return QString::fromLocal8Bit(text.toLocal8Bit());
}

// A file's whole content as Base64 text; "" when it cannot be read.
QString base64Content(const QString &path)
{
    QFile file(path);
    // An unopenable file yields "", and packTran still sends that empty content together with its
    // hash.
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromLatin1(file.readAll().toBase64());
}

// A pack path as the upload splitting names it: "<folder>/<file>.<key>_<count>_<number>_<md5>".
struct PackPath
{
    explicit PackPath(const QString &path)
    {
        const QFileInfo info(path);
        // completeBaseName drops only the last suffix. For "/p/data.txt.k1_3_002_ab" the file name
        // is "data.txt" and the suffix is "k1_3_002_ab".
        fileName = info.completeBaseName();
        const QStringList parts = info.suffix().split(QLatin1Char('_'), Qt::KeepEmptyParts);
        // A suffix without exactly four pieces leaves key, count, number and MD5 empty while
        // fileName is still set. KeepEmptyParts makes "k1__2_ab" four pieces with an empty count.
        if (parts.size() != 4)
            return;
        key = parts.at(0);
        count = parts.at(1);
        // The number passes through toLongLong, so "002" is sent as "2" and a non-numeric piece as
        // "0".
        number = QString::number(parts.at(2).toLongLong());
        fileMd5 = parts.at(3);
    }

    QString fileName;
    QString key;
    QString count;
    QString number;
    QString fileMd5;
};

} // namespace

// Host and port are kept as text and handed to each Vorn that call() makes.
VornLink2::VornLink2(QString host, QString port)
    : m_host(host)
    , m_port(port)
{
}

VornLink2::~VornLink2() = default;

// Only emits canceled() and touches no request itself.
void VornLink2::abort()
{
    emit canceled();
}

// getShkjInfo and getZxshTaskInfo send the same three arguments, type, userHash and src, and
// differ only in the operation name.
QString VornLink2::getShkjInfo(QString type, QString userHash, QString src)
{
    return call(QStringLiteral("GetShkjInfo"),
                {{QStringLiteral("type"), type},
                 {QStringLiteral("userHash"), userHash},
                 {QStringLiteral("src"), src}});
}

QString VornLink2::userServiceVerify(QString funcName, QString funcArgs, QString userHash)
{
    return call(QStringLiteral("UserServiceVerify"),
                {{QStringLiteral("funcName"), funcName},
                 {QStringLiteral("funcArgs"), funcArgs},
                 {QStringLiteral("userHash"), userHash}});
}

QString VornLink2::packTran(QString packPath, QString userHash)
{
    // packMD5 is the MD5 of this Base64 text, not of the file's raw bytes, and packNo is the
    // number normalised from the suffix.
    const QString content = base64Content(packPath);
    const PackPath pack(packPath);
    return call(QStringLiteral("PackTran"),
                {{QStringLiteral("fileName"), localText(pack.fileName)},
                 {QStringLiteral("packKey"), pack.key},
                 {QStringLiteral("packNo"), pack.number},
                 {QStringLiteral("packContent"), content},
                 {QStringLiteral("packMD5"), md5Text(content)},
                 {QStringLiteral("userHash"), userHash}});
}

// The pack number is not sent, so any pack paths that differ only in their number produce the same
// merge request.
QString VornLink2::packMerge(QString packPath, QString userHash)
{
    const PackPath pack(packPath);
    return call(QStringLiteral("PackMerge"),
                {{QStringLiteral("fileName"), localText(pack.fileName)},
                 {QStringLiteral("packKey"), pack.key},
                 {QStringLiteral("packCount"), pack.count},
                 {QStringLiteral("fileMD5"), pack.fileMd5},
                 {QStringLiteral("userHash"), userHash}});
}

// fileHash is sent unchanged under "fileContent", and every other argument except fileName is sent
// as given.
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

// ltfId goes out under the lower-case name "ltfid", the same key that submitShkjFile's reply
// carries.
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

// Takes the same arguments as getSegRealPnumInfo and differs only in the operation name.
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

// packnoList and segList are passed through as single strings, so any list layout inside them is
// built by the caller.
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

// ordId goes out under the lower-case name "ordid".
QString VornLink2::delHmyy(QString ordId, QString userHash)
{
    return call(QStringLiteral("DelHmyy"),
                {{QStringLiteral("ordid"), ordId}, {QStringLiteral("userHash"), userHash}});
}

QString VornLink2::getHotAreaUpdateInfo(QString userHash)
{
    return call(QStringLiteral("GetHotAreaUpdateInfo"), {{QStringLiteral("userHash"), userHash}});
}

QString VornLink2::getUserZXSHServiceInfo(QString userHash)
{
    return call(QStringLiteral("GetUserZXSHServiceInfo"), {{QStringLiteral("userHash"), userHash}});
}

// This is the only call here without a userHash; it sends src and authCode instead.
QString VornLink2::getSysParam(QString src, QString authCode)
{
    return call(QStringLiteral("GetSysParam"),
                {{QStringLiteral("src"), src}, {QStringLiteral("authCode"), authCode}});
}

// One call object per call, in the calling thread, so that calls from several threads never
// share one.
QString VornLink2::call(const QString &method, const SoapArguments &arguments)
{
    // The Vorn lives only for this call and is destroyed when the call returns.
    Vorn vorn(this, m_host, m_port);
    return vorn.call(method, arguments);
}

} // namespace vorn
