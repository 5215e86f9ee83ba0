/*
 * Runs one segment-database task on a worker thread. run() waits a second, then dispatches on
 * m_method to one of four steps: a base version check, a base-table download and install, a
 * dynamic download and install, or a single-segment query. It always ends by emitting
 * updateFinished(). Each step calls the service through a NumChkLink, turns the reply code into an
 * updateProgress() text and code, and for downloads writes the Base64 archive into a StepFolder,
 * unzips it with UnZip and hands the CSV to KOVDataBase. m_message carries the version check's
 * text into the base download.
 */
#include "SegmentUpdate.h"

#include "NumChkLink.h"
#include "RespChkBaseSegVersion.h"
#include "RespDlBaseSegInfo.h"
#include "RespDlDySegInfo.h"
#include "RespGetSegDyInfo.h"

#include <base/DebugLine.h>
#include <database/KOVDataBase.h>
#include <database/TempFolder.h>
#include <kovzip/UnZip.h>

#include <QDate>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <optional>

namespace numchk {

namespace {

// Paths appended to a step's own folder. Both archives unpack into kUnpackFolder, but since each
// step has a separate folder, their CSV files never meet.
const char kBaseArchive[] = "/kov_baseseg.zip";
const char kDynamicArchive[] = "/kov_dynamicseg.zip";
const char kUnpackFolder[] = "/halvane";
const char kBaseFile[] = "/halvane/baseseg.csv";
const char kDynamicFile[] = "/halvane/dynamicseg.csv";

// Progress texts shared by several steps. Each is converted with fromUtf8 when emitted.
const char kChecking[] = "正在检测号段库是否有更新...";
const char kInstalling[] = "正在安装号段数据库...";
const char kUpToDate[] = "您的号段库已经更新至最新版本!";
const char kNoNetwork[] = "网络连接不可用!";
const char kUpgradeFailed[] = "号段升级过程中发生错误，无法升级!";
const char kClientExpired[] = "软件版本已经过期，请立即升级至新版本!";

// A folder of one download step's own under the private temporary folder, removed with all
// it holds when the step ends. Its path is "" when no such folder could be made.
class StepFolder
{
public:
    // When there is no private temporary folder, m_dir stays empty and path() returns "".
    // extractBase and extractDynamic refuse an empty path.
    StepFolder()
    {
        const QString temp = TempFolder::path();
        if (!temp.isEmpty())
            m_dir.emplace(temp + QStringLiteral("/segupdate-XXXXXX"));
    }

    // QTemporaryDir removes the folder and everything in it when the StepFolder is destroyed. An
    // invalid QTemporaryDir also yields "".
    QString path() const { return m_dir && m_dir->isValid() ? m_dir->path() : QString(); }

private:
    // Held in an optional so that no QTemporaryDir is constructed when the temporary folder path
    // is empty.
    std::optional<QTemporaryDir> m_dir;
};

// Writes an archive sent as Base64 text. Failures show up when the archive is unpacked.
void writeArchive(const QString &path, const QString &base64)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(QByteArray::fromBase64(base64.toLatin1()));
}

} // namespace

SegmentUpdate::SegmentUpdate(QObject *parent)
    : QThread(parent)
{
}

SegmentUpdate::~SegmentUpdate()
{
    DebugLine::write(QStringLiteral("SegmentUpdate Destroyed."));
}

void SegmentUpdate::setMethod(SegmentUpdateMethod method)
{
    m_method = method;
}

void SegmentUpdate::setPara(QString key, QString value)
{
    m_parameters.insert(key, value);
}

void SegmentUpdate::abort()
{
    // m_abort is atomic because abort() runs on a different thread from run(), which reads the
    // flag.
    m_abort = true;
    // An installation under way ends at its next part, the installed set as it was.
    requestInterruption();
}

void SegmentUpdate::run()
{
    // Cleared so that a restarted run does not carry the previous run's version text into
    // updateSegmentBaseInfo.
    m_message.clear();
    QElapsedTimer elapsed;
    elapsed.start();
    msleep(1000);

    switch (m_method) {
    case CheckBaseVersion:
        checkBaseSegVersion();
        break;
    case UpdateBaseSeg:
        // The check's return value is not used. The download judges from its own reply code, and
        // the check only supplies m_message and newNumbers.
        checkBaseSegVersion();
        updateSegmentBaseInfo();
        break;
    case UpdateDynamicSeg:
        updateSegmentChkInfo();
        break;
    case QuerySingleSeg:
        getSingleSegDyInfo();
        break;
    }

    // Emitted after every method, including failures and aborted steps, so listeners get exactly
    // one per run.
    emit updateFinished();
    DebugLine::write(QStringLiteral("Segment Update Finish, Elapsed Time %1").arg(elapsed.elapsed()));
}

bool SegmentUpdate::checkBaseSegVersion()
{
    emit updateProgress(QString::fromUtf8(kChecking), 0);
    NumChkLink link{QString(), QString()};
    const QString text = link.chkBaseSegVersion(KOVDataBase::getSegVersion());
    // An empty reply text is reported as no network, with code -1.
    if (text.isEmpty()) {
        emit updateProgress(QString::fromUtf8(kNoNetwork), -1);
        return false;
    }

    RespChkBaseSegVersion reply(text);
    // Maps the reply code to progress. 0 means up to date (1). 1 means a new version (0, and
    // returns true). -1 means an invalid current version (-2). Any other code gives -3.
    switch (reply.getRtnCode()) {
    case 0:
        emit updateProgress(QString::fromUtf8(kUpToDate), 1);
        return false;
    case 1:
        emit newNumbers(reply.getNewNumber());
        emit updateProgress(QStringLiteral("发现新版本") + reply.getNewVersion()
                                + QStringLiteral(",版本号发生变化，需要升级号段库信息！"),
                            0);
        // For example, version "V" and count "N" give a text with %1 = V and %2 = N, which the
        // base download then shows as its first progress message.
        m_message = QStringLiteral("正在下载新版本%1,共%2个号段...")
                        .arg(reply.getNewVersion(), reply.getNewNumber());
        return true;
    case -1:
        emit updateProgress(QStringLiteral("号段当前版本号非法!"), -2);
        return false;
    default:
        emit updateProgress(QStringLiteral("检测版本过程中发生错误，无法升级!"), -3);
        return false;
    }
}

void SegmentUpdate::updateSegmentBaseInfo()
{
    // Empty when the check found no new version, so the download starts with the generic checking
    // text.
    if (m_message.isEmpty())
        m_message = QString::fromUtf8(kChecking);
    emit updateProgress(m_message, 0);

    NumChkLink link{QString(), QString()};
    // The reply text is not tested for emptiness here; the parsed code alone decides.
    RespDlBaseSegInfo reply(link.dlBaseSegInfo(KOVDataBase::getSegVersion()));
    if (reply.getRtnCode() == 0) {
        emit updateProgress(QString::fromUtf8(kUpToDate), 1);
        return;
    }
    // Any code above 0 goes on to write and install the archive.
    if (reply.getRtnCode() < 0) {
        emit updateProgress(QString::fromUtf8(kUpgradeFailed), -3);
        return;
    }

    // The folder lives until this function returns, so the archive and the unpacked CSV remain
    // while KOVDataBase reads them and are removed on every return path.
    const StepFolder folder;
    const QString workDir = folder.path();
    if (!workDir.isEmpty())
        writeArchive(workDir + QLatin1String(kBaseArchive), reply.getBaseSegInfo());
    emit updateProgress(QString::fromUtf8(kInstalling), 0);
    qDebug() << reply.getRtnCode() << reply.getRtnMemo();
    // Returns without a progress message. run() still emits updateFinished() afterwards.
    if (m_abort)
        return;
    // Also fails when workDir is empty, so a missing temporary folder ends here as kUpgradeFailed.
    if (!extractBase(workDir)) {
        emit updateProgress(QString::fromUtf8(kUpgradeFailed), -3);
        return;
    }
    // Expects the archive to unpack baseseg.csv directly into the unpack folder.
    if (!KOVDataBase::updateBaseSegInfo(reply.getNewVersion(), workDir + QLatin1String(kBaseFile))) {
        emit updateProgress(QString::fromUtf8(kUpgradeFailed), -3);
        return;
    }
    emit updateProgress(QString::fromUtf8(kUpToDate), 1);
}

void SegmentUpdate::updateSegmentChkInfo()
{
    emit updateProgress(QStringLiteral("正在下载最新的号段信息..."), 0);
    // A missing "areacode" parameter yields an empty QString, which is sent and stored as is.
    const QString areaCode = m_parameters.value(QStringLiteral("areacode"));
    NumChkLink link{QString(), QString()};
    const QString text = link.dlDySegInfo(areaCode);
    if (text.isEmpty()) {
        emit updateProgress(QString::fromUtf8(kNoNetwork), -1);
        return;
    }

    RespDlDySegInfo reply(text);
    if (reply.getRtnCode() == 0) {
        emit updateProgress(QString::fromUtf8(kUpToDate), 1);
        return;
    }
    // Tested before the general negative case so that an expired client gets its own text and code
    // -3. Other negative codes report -2.
    if (reply.getRtnCode() == -3) {
        emit updateProgress(QString::fromUtf8(kClientExpired), -3);
        return;
    }
    if (reply.getRtnCode() < 0) {
        emit updateProgress(QString::fromUtf8(kUpgradeFailed), -2);
        return;
    }

    const StepFolder folder;
    const QString workDir = folder.path();
    if (!workDir.isEmpty())
        writeArchive(workDir + QLatin1String(kDynamicArchive), reply.getSegChkInfo());
    emit updateProgress(QString::fromUtf8(kInstalling), 0);
    // The check date is today in the form year-month-day with dashes, taken before unpacking and
    // stored with the area's figures.
    const QString checkDate = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    if (m_abort)
        return;
    if (!extractDynamic(workDir)) {
        emit updateProgress(QString::fromUtf8(kUpgradeFailed), -2);
        return;
    }
    if (!KOVDataBase::updateDynamicSegInfo(checkDate, areaCode, workDir + QLatin1String(kDynamicFile))) {
        emit updateProgress(QString::fromUtf8(kUpgradeFailed), -2);
        return;
    }
    emit updateProgress(QString::fromUtf8(kUpToDate), 1);
}

void SegmentUpdate::getSingleSegDyInfo()
{
    NumChkLink link{QString(), QString()};
    // A missing "seg" parameter sends an empty segment.
    const QString text = link.getDySegInfo(m_parameters.value(QStringLiteral("seg")));
    if (text.isEmpty()) {
        emit updateProgress(QString::fromUtf8(kNoNetwork), -1);
        return;
    }

    RespGetSegDyInfo reply(text);
    // On code 1 the reply's info text itself becomes the progress message. Codes not listed emit
    // nothing.
    switch (reply.getRtnCode()) {
    case 1:
        emit updateProgress(reply.getSegChkInfo(), 1);
        break;
    case 0:
        emit updateProgress(QStringLiteral("没有该号段的数据!"), 0);
        break;
    case -1:
        emit updateProgress(QStringLiteral("号段非法!"), -1);
        break;
    case -2:
        emit updateProgress(QStringLiteral("认证码错误!"), -2);
        break;
    case -3:
        emit updateProgress(QString::fromUtf8(kClientExpired), -3);
        break;
    default:
        break;
    }
}

bool SegmentUpdate::extractBase(const QString &workDir)
{
    // Short-circuits on an empty workDir; otherwise the archive path would become
    // "/kov_baseseg.zip" at the filesystem root.
    return !workDir.isEmpty()
           && extract(workDir + QLatin1String(kBaseArchive), workDir + QLatin1String(kUnpackFolder));
}

bool SegmentUpdate::extractDynamic(const QString &workDir)
{
    return !workDir.isEmpty()
           && extract(workDir + QLatin1String(kDynamicArchive),
                      workDir + QLatin1String(kUnpackFolder));
}

bool SegmentUpdate::extract(const QString &archive, const QString &folder)
{
    // The result of mkdir is not checked here. Extraction is attempted either way.
    if (!QDir(folder).exists())
        QDir().mkdir(folder);

    UnZip unzip;
    const UnZip::ErrorCode opened = unzip.openArchive(archive);
    if (opened != UnZip::Ok) {
        qDebug().noquote() << "Failed to open archive:" << unzip.formatError(opened);
        return false;
    }
    const UnZip::ErrorCode extracted = unzip.extractAll(folder, UnZip::ExtractionOptions(1));
    if (extracted != UnZip::Ok) {
        qDebug().noquote() << "Extraction failed:" << unzip.formatError(extracted);
        unzip.closeArchive();
        return false;
    }
    return true;
}

} // namespace numchk
