/*
 * Runs the recommendation download on the PassThread. runPass takes the account under the input
 * lock, then fetchRecommendSeg fetches and writes the archive, extractZipFile unpacks it and hands
 * back the first csv, and syncRecommendSeg loads that file into the database. Each step answers ""
 * or false on failure, which ends the pass, and dataSync() is emitted after any pass that got past
 * the account check.
 */
#include "AutoSyncData.h"

#include <base/DebugLine.h>
#include <database/KOVDataBase.h>
#include <database/TempFolder.h>
#include <kovzip/UnZip.h>
#include <page/Account.h>
#include <vorn-client/RespGetRecommendSeg.h>
#include <vorn-client/VornLink.h>

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QMutexLocker>

AutoSyncData::AutoSyncData()
    : m_vornLink(new vorn::VornLink(KOVDataBase::getVornHost(), QStringLiteral("80")))
{
}

AutoSyncData::~AutoSyncData()
{
    // Any call in progress on the link is aborted before the link is deleted.
    m_vornLink->abort();
    delete m_vornLink;
    DebugLine::write(QStringLiteral("FormRec.AutoSyncData Destroyed."));
}

void AutoSyncData::stopSync()
{
    abort();
}

void AutoSyncData::cancelCall()
{
    // Only the link's call is aborted here. fetchRecommendSeg checks aborted() after the call
    // returns, so an aborted pass writes nothing.
    m_vornLink->abort();
}

void AutoSyncData::runPass()
{
    QString userHash;
    {
        // The account map is read and the hash copied inside the lock. The download runs after the
        // lock is released.
        QMutexLocker lock(&m_inputLock);
        const Account account = Account::fromMap(accountInfo());
        userHash = account.ssoHash();
        // One download per map handed over.
        if (userHash.isEmpty() || account.userCode().isEmpty() || !takeNewAccount())
            return;
    }
    syncRecommendSeg(userHash);
    // This is emitted even when the download or the load failed, so the page re-reads whatever the
    // table holds.
    emit dataSync();
}

bool AutoSyncData::syncRecommendSeg(const QString &userHash)
{
    const QString archive = fetchRecommendSeg(userHash);
    if (archive.isEmpty())
        return false;
    const QString csv = extractZipFile(archive);
    if (csv.isEmpty())
        return false;
    // Stored whole or not at all: the list shown stays the one stored before.
    const bool stored = KOVDataBase::updateSegRecInfo(csv);
    if (!stored)
        DebugLine::write(QStringLiteral("AutoSyncData: the recommendations are not stored"));
    // Both temporary files are removed only on this path. An earlier failure returns before
    // reaching these lines.
    QFile::remove(archive);
    QFile::remove(csv);
    return stored;
}

QString AutoSyncData::fetchRecommendSeg(const QString &userHash)
{
    const QString temp = TempFolder::path();
    // An empty temporary folder, or a pass already aborted, skips the service call.
    if (temp.isEmpty() || aborted())
        return QString();
    const vorn::RespGetRecommendSeg reply(m_vornLink->getRecommendSeg(
        KOVDataBase::getAppVersion(), KOVDataBase::getAppHash(), userHash, QString(), QString()));
    // A negative return code, or an abort that arrived during the blocking call, ends the pass
    // with nothing written.
    if (reply.getRtnCode() < 0 || aborted())
        return QString();
    // The reply text is Base64 and decodes to the archive's bytes.
    const QByteArray bytes = QByteArray::fromBase64(reply.getSegRecInfo().toLatin1());
    // An archive that cannot be written whole ends the pass: an older file at the path is
    // not read instead.
    const QString path = temp + QStringLiteral("/kov_recseg.zip");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()
        || !file.flush()) {
        file.close();
        QFile::remove(path);
        return QString();
    }
    return path;
}

QString AutoSyncData::extractZipFile(const QString &archive)
{
    // Files left in the folder by an earlier pass are removed first, so an old csv can never be
    // picked.
    const QString folder = TempFolder::path() + QStringLiteral("/kovtemp/rec/");
    QDir dir;
    dir.mkpath(folder);
    dir.setPath(folder);
    for (const QString &name : dir.entryList(QDir::Files))
        dir.remove(name);

    UnZip unzip;
    const UnZip::ErrorCode opened = unzip.openArchive(archive);
    if (opened != UnZip::Ok) {
        qDebug().noquote() << "AutoSyncData::extractZipFile Failed to open archive:" << unzip.formatError(opened);
        return QString();
    }
    // ExtractPaths keeps the archive's folders. The search below looks only at files directly in
    // the folder.
    const UnZip::ErrorCode extracted = unzip.extractAll(folder, UnZip::ExtractPaths);
    if (extracted != UnZip::Ok) {
        qDebug().noquote() << "AutoSyncData::extractZipFile Extraction failed:" << unzip.formatError(extracted);
        unzip.closeArchive();
        return QString();
    }
    // Name order ignores case and the suffix check lowercases, so "A.CSV" comes before "b.csv" and
    // both qualify.
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &file : files) {
        if (file.suffix().toLower() == QLatin1String("csv"))
            return file.absoluteFilePath();
    }
    return QString();
}
