#include "Zip.h"

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

namespace {

constexpr qint64 kCopyChunk = 64 * 1024;

// A control character (a NUL above all) would let a reader of the archive cut or bend the
// name; UnZip refuses such entries, so none is written.
bool isStorableName(const QString &name)
{
    return std::none_of(name.cbegin(), name.cend(),
                        [](QChar c) { return c.category() == QChar::Other_Control; });
}

} // namespace

Zip::Zip() = default;

Zip::~Zip()
{
    discard();
}

Zip::ErrorCode Zip::createArchive(const QString &path, bool overwrite)
{
    discard();
    if (!overwrite && QFileInfo::exists(path))
        return FileExists;

    m_file = std::make_unique<QSaveFile>(path);
    if (!m_file->open(QIODevice::WriteOnly)) {
        m_file.reset();
        return OpenFailed;
    }
    m_zip = std::make_unique<QuaZip>(m_file.get());
    m_zip->setAutoClose(false);
    m_zip->setUtf8Enabled(true);
    if (!m_zip->open(QuaZip::mdCreate)) {
        discard();
        return OpenFailed;
    }
    m_failure = Ok;
    return Ok;
}

Zip::ErrorCode Zip::addFiles(const QStringList &paths, CompressionLevel level, const std::function<bool()> &stopped)
{
    if (!m_zip)
        return NoOpenArchive;
    if (m_failure != Ok)
        return m_failure;

    const int zlibLevel = qMin(int(level), 9);
    for (const QString &path : paths) {
        m_failure = addFile(path, zlibLevel, stopped);
        if (m_failure != Ok)
            return m_failure;
    }
    return Ok;
}

Zip::ErrorCode Zip::addFile(const QString &path, int level, const std::function<bool()> &stopped)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return FileNotFound;
    if (!isStorableName(info.fileName()))
        return InvalidName;
    QFile source(path);
    if (!source.open(QIODevice::ReadOnly))
        return ReadFailed;

    QuaZipFile entry(m_zip.get());
    const int method = level == Store ? 0 : Z_DEFLATED;
    if (!entry.open(QIODevice::WriteOnly, QuaZipNewInfo(info.fileName(), path), nullptr, 0,
                    method, level))
        return WriteFailed;

    while (!source.atEnd()) {
        if (stopped && stopped())
            return Stopped;
        const QByteArray chunk = source.read(kCopyChunk);
        if (chunk.isEmpty() && source.error() != QFileDevice::NoError)
            return ReadFailed;
        if (entry.write(chunk) != chunk.size())
            return WriteFailed;
    }
    entry.close();
    return entry.getZipError() == UNZ_OK ? Ok : WriteFailed;
}

Zip::ErrorCode Zip::closeArchive()
{
    if (!m_zip)
        return NoOpenArchive;

    m_zip->close();
    ErrorCode result = m_failure;
    if (result == Ok && m_zip->getZipError() != ZIP_OK)
        result = WriteFailed;
    // The archive's last bytes, its directory among them, are written out first: QSaveFile's
    // commit() takes a file whose buffered bytes did not all reach the disk (a full one) for
    // whole, and would put it in the earlier file's place.
    if (result == Ok && !(m_file->flush() && m_file->commit()))
        result = WriteFailed;
    discard();
    return result;
}

// Drops an archive in progress; the save file leaves the target path untouched.
void Zip::discard()
{
    m_zip.reset();
    m_file.reset();
    m_failure = Ok;
}
