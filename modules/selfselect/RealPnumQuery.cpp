/*
 * Runs one region query per thread. run first takes the next number from its kind's counter and,
 * for kinds that empty first, empties the table, both under one lock. It then calls the service,
 * writes the Base64-decoded archive into a temporary folder and unpacks it there. Under the lock
 * again, it loads the region's csv only if no newer query of the same kind has started since.
 * queryFinished tells whether the table can be taken as holding this region's statistics or none.
 */
#include "RealPnumQuery_p.h"

#include "constants.h"

#include <base/DebugLine.h>
#include <database/KOVDataBase.h>
#include <database/TempFolder.h>
#include <kovzip/UnZip.h>
#include <page/Account.h>
#include <vorn-client/RespGetSegRealPnumInfo.h>
#include <vorn-client/VornLink2.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QTemporaryDir>

using namespace ZxshConstants;

namespace {

// Checking whether a query is the newest and changing the table happen as one step.
QMutex &tableLock()
{
    // One lock serves both the pack and the segment kinds and is built on first use.
    static QMutex lock;
    return lock;
}

} // namespace

RealPnumQuery::RealPnumQuery(const Kind &kind, QObject *parent)
    : QThread(parent)
    , m_kind(kind)
    , m_vorn(new vorn::VornLink2(KOVDataBase::getVornHost(), QLatin1String(VornPort)))
{
    // The object deletes itself after run returns, so its holder must not touch it after finished.
    connect(this, &QThread::finished, this, &QObject::deleteLater);
}

RealPnumQuery::~RealPnumQuery()
{
    delete m_vorn;
}

void RealPnumQuery::setAccountInfo(QMap<QString, QString> accountInfo)
{
    m_accountInfo = accountInfo;
}

void RealPnumQuery::setRegion(QString province, QString city)
{
    m_province = province;
    m_city = city;
}

void RealPnumQuery::abort()
{
    m_stop = true;
    m_vorn->abort();
}

void RealPnumQuery::run()
{
    // A query stopped before it starts emits nothing.
    if (m_stop)
        return;
    int query;
    // Whether the table holds no other region's statistics.
    bool current = true;
    {
        QMutexLocker lock(&tableLock());
        // The number is taken under the same lock as the emptying step. For example, if query A
        // takes 1 and query B takes 2, then when A's reply arrives isNewest(1) is false, and A
        // leaves B's table alone.
        query = ++*m_kind.latestQuery;
        // For the segment kind emptyFirst is false, so the null emptyTable is never called.
        if (m_kind.emptyFirst && !m_kind.emptyTable()) {
            DebugLine::write(m_kind.failureLine + QStringLiteral(" the table is not emptied"));
            current = false;
        }
    }

    // The call blocks this thread; abort ends it from another thread.
    const vorn::RespGetSegRealPnumInfo reply((m_vorn->*m_kind.operation)(
        m_province, m_city, Account::fromMap(m_accountInfo).ssoHash()));
    if (reply.getRtnCode() != 1) {
        DebugLine::write(QStringLiteral("%1 \"%2\"").arg(m_kind.failureLine, reply.getRtnMemo()));
        // On failure current keeps the value the emptying step gave it.
        emit queryFinished(current);
        return;
    }

    // The statistics file is named after the region; a region text that cannot be one file
    // name loads nothing.
    const QString fileName = QStringLiteral("%1_%2_%3.csv").arg(m_province, m_city, m_kind.fileSuffix);
    const QString temp = TempFolder::path();
    // The folder's name ends in a unique suffix, and QTemporaryDir removes the folder with its
    // contents when it goes out of scope.
    QTemporaryDir folder(temp + QStringLiteral("/query-XXXXXX"));
    if (!temp.isEmpty() && folder.isValid() && TempFolder::isPlainName(fileName)) {
        const QString archivePath = folder.filePath(QStringLiteral("statistics.zip"));
        const QByteArray archive = QByteArray::fromBase64(reply.getSegInfo().toLatin1());
        QFile file(archivePath);
        // A short write or a failed flush counts as not written.
        const bool written = file.open(QIODevice::WriteOnly) && file.write(archive) == archive.size()
                             && file.flush();
        file.close();
        const QString unpacked = folder.filePath(QStringLiteral("unpacked"));
        // The stop flag is checked again, so an aborted query skips unpacking and loading.
        if (written && !m_stop && extractArchive(archivePath, unpacked)) {
            const QString path = unpacked + QLatin1Char('/') + fileName;
            QMutexLocker lock(&tableLock());
            // A query that a newer one overtook, or whose csv is missing, leaves the table and
            // current as they were.
            if (isNewest(query) && QFileInfo(path).isFile()) {
                if (m_kind.loadFile(QStringLiteral("1"), m_city, path)) {
                    current = true;
                } else {
                    // The table stays as it was: emptied by this query, or another region's.
                    DebugLine::write(m_kind.failureLine + QStringLiteral(" the statistics are not stored"));
                    // An emptied table stays empty, which still counts as current; a kind that
                    // does not empty first may still hold another region's statistics.
                    current = current && m_kind.emptyFirst;
                }
            }
        }
    }
    emit queryFinished(current);
}

bool RealPnumQuery::extractArchive(const QString &archivePath, const QString &folder)
{
    // Creates the destination folder and any missing parents before extraction.
    QDir().mkpath(folder);
    UnZip unzip;
    UnZip::ErrorCode code = unzip.openArchive(archivePath);
    if (code != UnZip::Ok) {
        DebugLine::write(QStringLiteral("Failed to open archive: ") + unzip.formatError(code));
        return false;
    }
    code = unzip.extractAll(folder, UnZip::ExtractPaths);
    if (code != UnZip::Ok) {
        DebugLine::write(QStringLiteral("Extraction failed: ") + unzip.formatError(code));
        unzip.closeArchive();
        return false;
    }
    return true;
}
