/*
 * Splits a file into numbered packs for upload, or hands back the packs left from an interrupted
 * upload. getSplitResult() runs prepare(), which reads the whole file, takes its MD5 and moves
 * m_packFolder from the kovsplit root to "<md5>_<tag>" beneath it. split() writes a new set only
 * when that folder holds no files. cleanup() and merge() work on the same layout through
 * packFiles().
 */
#include "FileSplitter.h"

#include <base/DebugLine.h>
#include <database/TempFolder.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTime>

#include <cstdio>

namespace {

QString packRoot()
{
    const QString temp = TempFolder::path();
    // Without a temporary folder the root is empty, and prepare() then refuses.
    return temp.isEmpty() ? QString() : temp + QStringLiteral("/kovsplit");
}

} // namespace

FileSplitter::FileSplitter(const QString &file, const QString &tag, int packSize)
    : m_packSize(packSize)
    , m_file(file)
    , m_packFolder(packRoot())
    , m_tag(tag)
{
}

QStringList FileSplitter::getSplitResult()
{
    if (!prepare())
        return {};
    const QStringList left = packFiles(m_packFolder);
    return left.isEmpty() ? split() : left;
}

bool FileSplitter::prepare()
{
    QFile file(m_file);
    if (m_packFolder.isEmpty() || !file.open(QIODevice::ReadOnly))
        return false;
    m_content = file.readAll();
    // The same content under the same tag always maps to the same folder, which is how a resumed
    // upload finds its packs.
    m_fileMd5 = QString::fromLatin1(QCryptographicHash::hash(m_content, QCryptographicHash::Md5).toHex());
    file.close();

    const QString folder = QStringLiteral("%1/%2_%3").arg(packRoot(), m_fileMd5, m_tag);
    if (!QDir().mkpath(folder))
        return false;
    m_packFolder = folder;
    return true;
}

QStringList FileSplitter::split()
{
    // A pack size below 1 would divide by zero in the pack count.
    if (m_packSize < 1)
        return {};

    // The packs are written into a folder of their own, which then takes the pack folder's
    // place in one step; a split cut short leaves nothing a later run would send.
    QTemporaryDir staging(m_packFolder + QStringLiteral(".XXXXXX"));
    if (!staging.isValid())
        return {};

    const QString key = getRandPackKey();
    const QString name = QFileInfo(m_file).fileName();
    const qint64 size = m_content.size();
    // The count is rounded up: 2500 bytes in packs of 1000 make 3 packs, of 1000, 1000 and 500
    // bytes.
    const qint64 count = (size + m_packSize - 1) / m_packSize;

    QStringList packs;
    qint64 offset = 0;
    int number = 1;
    do {
        // A pack name looks like "list.txt.123456_3_0000000002_<md5>", and the zero padding makes
        // name order the same as pack order.
        const QString packName = name + QLatin1Char('.') + key + QLatin1Char('_') + QString::number(count)
                                 + QLatin1Char('_') + QStringLiteral("%1").arg(number, 10, 10, QLatin1Char('0'))
                                 + QLatin1Char('_') + m_fileMd5;
        const QByteArray bytes = m_content.mid(int(offset), m_packSize);
        QFile pack(QDir(staging.path()).filePath(packName));
        if (!pack.open(QIODevice::WriteOnly | QIODevice::Truncate) || pack.write(bytes) != bytes.size()
            || !pack.flush())
            return {};
        // The path returned is where the pack will be after the rename, not its place in staging.
        packs << QDir(m_packFolder).filePath(packName);
        offset += m_packSize;
        ++number;
    } while (offset < size);

    // rename() replaces the empty pack folder; one that holds files is left alone.
    if (std::rename(QFile::encodeName(staging.path()).constData(),
                    QFile::encodeName(m_packFolder).constData())
        != 0)
        return {};
    // Auto-removal is turned off only now: on any earlier return, the staging folder and
    // everything in it are removed when staging goes out of scope.
    staging.setAutoRemove(false);
    return packs;
}

void FileSplitter::cleanup()
{
    DebugLine::write(QStringLiteral("FileSplitter cleanup called. \"%1\"").arg(m_packFolder));
    // Until prepare() has succeeded, m_packFolder is still the root shared by all uploads, so
    // nothing is removed.
    if (m_fileMd5.isEmpty())
        return;
    for (const QString &pack : packFiles(m_packFolder))
        QFile::remove(pack);
    // rmdir leaves in place a folder that still holds a file.
    QDir().rmdir(m_packFolder);
}

QString FileSplitter::merge(const QString &folder)
{
    QDir().mkpath(folder);
    QByteArray joined;
    for (const QString &path : packFiles(folder)) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            joined += file.readAll();
    }
    const QString target = QDir(folder).filePath(QStringLiteral("merge.dat"));
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    out.write(joined);
    return target;
}

QString FileSplitter::getRandPackKey()
{
    const QTime now = QTime::currentTime();
    // A time of 12 s and 345 ms gives the seed 120345.
    QRandomGenerator generator(quint32(now.msec() + now.second() * 10000));
    return QString::number(generator.generate() % 899999 + 100000);
}

// The files of folder by absolute path, in name order.
QStringList FileSplitter::packFiles(const QString &folder)
{
    QStringList paths;
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files, QDir::Name);
    for (const QFileInfo &file : files)
        paths << file.absoluteFilePath();
    return paths;
}
