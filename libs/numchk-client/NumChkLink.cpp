/*
 * Turns each service operation into one SOAP call: the operation methods choose the operation name
 * and build its name/value pairs, then call() copies the host and port texts under the mutex,
 * creates a fresh NumChk for that call alone, links the canceled signal to it and waits for its
 * reply text. User codes and file names pass through localText(), passwords and pack content
 * through GbkMd5, and the segment operations add a signature built from stored database values.
 * setHost() and abort() may run in other threads while calls are waiting.
 */
#include "NumChkLink.h"

#include "NumChk.h"

#include <base/GbkMd5.h>
#include <database/KOVDataBase.h>
#include <soapcall/FileBase64.h>
#include <soapcall/PackPath.h>

#include <QDebug>
#include <QFileInfo>

namespace numchk {

namespace {

// What the local code page can hold of the text, so the server never gets more than that.
QString localText(const QString &text)
{
    // Encodes to the local 8-bit code page and back, so any character that page cannot hold is
    // already altered in the returned text; text the page can hold comes back equal.
    return QString::fromLocal8Bit(text.toLocal8Bit());
}

// Signature of the segment operations. Never logged.
QString segmentSignature(const QString &code)
{
    // Concatenates the code, the stored authorisation segment and the application version with no
    // separator before hashing, so a change to any one of them, or to their order, gives a
    // different signature.
    return GbkMd5::hex(code + KOVDataBase::getAuthCodeSeg() + KOVDataBase::getAppVersion());
}

} // namespace

// Only stores the texts: NumChk resolves empty ones to the database defaults at each call, not
// here, so the defaults are read again every time.
NumChkLink::NumChkLink(QString hostText, QString portText)
    : m_hostText(hostText)
    , m_portText(portText)
{
}

NumChkLink::~NumChkLink() = default;

void NumChkLink::setHost(QString hostText, QString portText)
{
    // Held while both texts change, so call() never copies a host from one setHost() and a port
    // from another.
    QMutexLocker lock(&m_textsLock);
    m_hostText = hostText;
    m_portText = portText;
}

void NumChkLink::abort()
{
    // Reaches only calls connected at the moment of emission; a call that has copied its texts but
    // not yet connected in call() misses it and runs to its end.
    emit canceled();
}

// Only the user code is reduced to the local code page; with passwordHashed false the plain
// password is hashed here, and with true the given text is sent, so a caller holding an MD5 must
// pass true to avoid hashing it twice.
QString NumChkLink::userLogin(QString userCode, QString password, bool passwordHashed, QString src)
{
    return call(QStringLiteral("UserLogin"),
                {{QStringLiteral("userCode"), localText(userCode)},
                 {QStringLiteral("userPwd"), passwordHashed ? password : GbkMd5::hex(password)},
                 {QStringLiteral("src"), src}});
}

QString NumChkLink::userLogout(QString userHash, QString src)
{
    return call(QStringLiteral("UserLogout"),
                {{QStringLiteral("userHash"), userHash}, {QStringLiteral("src"), src}});
}

QString NumChkLink::heartBeat(QString userHash, QString src, QString refreshStamp)
{
    return call(QStringLiteral("HeartBeat2"),
                {{QStringLiteral("userHash"), userHash},
                 {QStringLiteral("src"), src},
                 {QStringLiteral("refreshStamp"), refreshStamp}});
}

// There is no hashed flag: both passwords are hashed here, so passing already-hashed text would
// send the hash of a hash.
QString NumChkLink::changePass(QString oldPassword, QString newPassword, QString userHash)
{
    return call(QStringLiteral("ChgUserPwd"),
                {{QStringLiteral("oldPwd"), GbkMd5::hex(oldPassword)},
                 {QStringLiteral("newPwd"), GbkMd5::hex(newPassword)},
                 {QStringLiteral("userHash"), userHash}});
}

QString NumChkLink::getSysParam(QString src, QString authCode)
{
    return call(QStringLiteral("GetSysParam"),
                {{QStringLiteral("src"), src}, {QStringLiteral("authCode"), authCode}});
}

QString NumChkLink::getUserInfo(QString userHash)
{
    return call(QStringLiteral("GetUserInfo"), {{QStringLiteral("userHash"), userHash}});
}

QString NumChkLink::getUserBalance(QString userHash)
{
    return call(QStringLiteral("GetUserBalance"), {{QStringLiteral("userHash"), userHash}});
}

QString NumChkLink::getDealInfo(QString userHash)
{
    return call(QStringLiteral("GetDealInfo"), {{QStringLiteral("userHash"), userHash}});
}

// The day count goes out as decimal text under the name indate, e.g. 7 as "7" and -1 as "-1".
QString NumChkLink::getFinishedInfo(int inDays, QString userHash)
{
    return call(QStringLiteral("GetFinishedInfo"),
                {{QStringLiteral("indate"), QString::number(inDays)},
                 {QStringLiteral("userHash"), userHash}});
}

QString NumChkLink::getCostInfo(QString dateStart, QString dateEnd, QString userHash)
{
    return call(QStringLiteral("GetCostInfo"),
                {{QStringLiteral("dateStart"), dateStart},
                 {QStringLiteral("dateEnd"), dateEnd},
                 {QStringLiteral("userHash"), userHash}});
}

QString NumChkLink::getChargeInfo(QString dateStart, QString dateEnd, QString userHash)
{
    return call(QStringLiteral("GetChargeInfo"),
                {{QStringLiteral("dateStart"), dateStart},
                 {QStringLiteral("dateEnd"), dateEnd},
                 {QStringLiteral("userHash"), userHash}});
}

QString NumChkLink::chkUserFeeStatus(QString pnum, QString userHash)
{
    // The user hash is a credential and stays out of the debug output.
    qDebug() << "pnum" << pnum;
    return call(QStringLiteral("ChkUserFeeStatus"),
                {{QStringLiteral("pnum"), pnum}, {QStringLiteral("userHash"), userHash}});
}

QString NumChkLink::chkUserFcFeeStatus(QString pnum, QString userHash)
{
    return call(QStringLiteral("ChkUserFcFeeStatus"),
                {{QStringLiteral("pnum"), pnum}, {QStringLiteral("userHash"), userHash}});
}

QString NumChkLink::PackTran(QString packPath, QString userHash)
{
    // The MD5 is taken of this Base64 text, not of the raw file bytes, so packMD5 matches the
    // packContent field exactly as sent.
    const QString content = FileBase64::encode(packPath);
    // Parses the path's suffix into the pack fields; only the file name, not the folder, goes out.
    const PackPath pack(packPath);
    return call(QStringLiteral("PackTran"),
                {{QStringLiteral("fileName"), localText(pack.fileName())},
                 {QStringLiteral("packKey"), pack.key()},
                 {QStringLiteral("packNo"), pack.number()},
                 {QStringLiteral("packContent"), content},
                 {QStringLiteral("packMD5"), GbkMd5::hex(content)},
                 {QStringLiteral("userHash"), userHash}});
}

QString NumChkLink::PackMerge(QString packPath, QString userHash)
{
    // Reads no file: every field comes from the path, and fileMD5 is the hash written in the pack
    // name, not one computed here.
    const PackPath pack(packPath);
    return call(QStringLiteral("PackMerge"),
                {{QStringLiteral("fileName"), localText(pack.fileName())},
                 {QStringLiteral("packKey"), pack.key()},
                 {QStringLiteral("packCount"), pack.count()},
                 {QStringLiteral("fileMD5"), pack.fileMd5()},
                 {QStringLiteral("userHash"), userHash}});
}

QString NumChkLink::submitPnumFile(QString fileName, QString fileHash, QString fileType,
                                   QString submitWay, QString memo, QString userHash)
{
    // fileContent carries the hash from PackMerge instead of file data, and the fixed fcEncodeType
    // "PackMerge" sets this form apart from the BASE64 one below.
    return call(QStringLiteral("SubmitPnumFile"),
                {{QStringLiteral("fileName"), localText(fileName)},
                 {QStringLiteral("fileContent"), fileHash},
                 {QStringLiteral("fcEncodeType"), QStringLiteral("PackMerge")},
                 {QStringLiteral("fileType"), fileType},
                 {QStringLiteral("submitWay"), submitWay},
                 {QStringLiteral("memo"), memo},
                 {QStringLiteral("userHash"), userHash}});
}

QString NumChkLink::submitPnumFile(QString filePath, QString fileType, QString submitWay,
                                   QString memo, QString userHash)
{
    bool readable = false;
    // readable reports whether the file could be read; when it is false the call still goes out,
    // with an empty file name.
    const QString content = FileBase64::encode(filePath, &readable);
    const QString fileName = readable ? localText(QFileInfo(filePath).fileName()) : QString();
    return call(QStringLiteral("SubmitPnumFile"),
                {{QStringLiteral("fileName"), fileName},
                 {QStringLiteral("fileContent"), content},
                 {QStringLiteral("fcEncodeType"), QStringLiteral("BASE64")},
                 {QStringLiteral("fileType"), fileType},
                 {QStringLiteral("submitWay"), submitWay},
                 {QStringLiteral("memo"), memo},
                 {QStringLiteral("userHash"), userHash}});
}

QString NumChkLink::cancelBatch(QString batchId, QString memo, QString userHash)
{
    return call(QStringLiteral("CancelBatch"),
                {{QStringLiteral("batchid"), batchId},
                 {QStringLiteral("memo"), memo},
                 {QStringLiteral("userHash"), userHash}});
}

QString NumChkLink::dlResultFile(QString batchId, QString userHash)
{
    return call(QStringLiteral("DlResultFile"),
                {{QStringLiteral("batchid"), batchId}, {QStringLiteral("userHash"), userHash}});
}

QString NumChkLink::forecastSeg(QString segData, QString segLength, QString encodeType,
                                QString userHash)
{
    return call(QStringLiteral("Forecast"),
                {{QStringLiteral("segData"), segData},
                 {QStringLiteral("segLen"), segLength},
                 {QStringLiteral("encodeType"), encodeType},
                 {QStringLiteral("userHash"), userHash}});
}

// The operation name is sent exactly as written, starting lower-case unlike the others.
QString NumChkLink::chkBaseSegVersion(QString version)
{
    return call(QStringLiteral("chkBaseSegVersion"), {{QStringLiteral("version"), version}});
}

QString NumChkLink::dlBaseSegInfo(QString version)
{
    return call(QStringLiteral("DlBaseSegInfo"), {{QStringLiteral("version"), version}});
}

QString NumChkLink::dlDySegInfo(QString areaCode)
{
    return call(QStringLiteral("DlDySegInfo"),
                {{QStringLiteral("areaCode"), areaCode},
                 {QStringLiteral("clientVer"), KOVDataBase::getAppVersion()},
                 {QStringLiteral("authCode"), segmentSignature(areaCode)}});
}

QString NumChkLink::getDySegInfo(QString segment)
{
    // Read once for clientVer and the log; segmentSignature() reads the version again for the
    // hash.
    const QString version = KOVDataBase::getAppVersion();
    // The signature stays out of the debug output.
    qDebug() << segment << version;
    return call(QStringLiteral("GetDySeg"),
                {{QStringLiteral("seg"), segment},
                 {QStringLiteral("clientVer"), version},
                 {QStringLiteral("authCode"), segmentSignature(segment)}});
}

// One call object per call, so that calls from several threads never share one; a cancel
// reaches a call of another thread queued, through its waiting loop.
QString NumChkLink::call(const QString &method, const SoapArguments &arguments)
{
    QString hostText;
    QString portText;
    {
        // setHost() may run in another thread while a call starts.
        QMutexLocker lock(&m_textsLock);
        hostText = m_hostText;
        portText = m_portText;
    }
    // Built after the lock is released, so looking up the default host and port in the database
    // never happens under the mutex.
    NumChk numChk(hostText, portText);
    // Qt drops this connection when numChk is destroyed at return, so a later abort() reaches
    // nothing of this call.
    connect(this, &NumChkLink::canceled, &numChk, &SoapCall::onCanceled);
    // Blocks inside NumChk until reply, failure or cancel, and returns that text unchanged.
    return numChk.call(method, arguments);
}

} // namespace numchk
