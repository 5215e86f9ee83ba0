#include "UnZip.h"

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTextCodec>

#include <algorithm>

namespace {

constexpr qint64 kCopyChunk = 64 * 1024;
constexpr quint32 kFileTypeMask = 0170000;
constexpr quint32 kSymbolicLink = 0120000;

// Names are UTF-8 when they read as UTF-8 (always so for names the archive marks as
// UTF-8, and for plain ASCII); anything else comes from a Chinese Windows archiver.
QString decodeName(const QByteArray &raw)
{
    QTextCodec::ConverterState state;
    const QString name = QTextCodec::codecForName("UTF-8")->toUnicode(raw.constData(), raw.size(), &state);
    if (state.invalidChars == 0 && state.remainingChars == 0)
        return name;
    return QTextCodec::codecForName("GBK")->toUnicode(raw);
}

// The entry's path as folder names and a file name, or false for a name that could land
// anywhere but inside the target folder: a control character (a NUL would cut the name short
// at the system), an absolute or drive path, or an empty, "." or ".." piece. The raw bytes
// are checked before any decoding, so no encoding can hide one of them. A folder entry ends
// with one separator.
bool pathParts(const QByteArray &raw, QStringList *parts, bool *folder)
{
    const bool control = std::any_of(raw.cbegin(), raw.cend(), [](char c) {
        return uchar(c) < 0x20 || uchar(c) == 0x7f;
    });
    if (raw.isEmpty() || control)
        return false;
    QString name = decodeName(raw);
    const bool decodedControl = std::any_of(name.cbegin(), name.cend(), [](QChar c) {
        return c.category() == QChar::Other_Control;
    });
    if (decodedControl)
        return false;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    static const QRegularExpression drive(QStringLiteral("\\A[A-Za-z]:"));
    if (name.startsWith(QLatin1Char('/')) || drive.match(name).hasMatch())
        return false;
    *folder = name.endsWith(QLatin1Char('/'));
    if (*folder)
        name.chop(1);
    *parts = name.split(QLatin1Char('/'));
    return std::none_of(parts->cbegin(), parts->cend(), [](const QString &piece) {
        return piece.isEmpty() || piece == QLatin1String(".") || piece == QLatin1String("..");
    });
}

} // namespace

struct UnZip::Entry
{
    QString target; // empty: nothing to write
    bool folder = false;
    quint64 size = 0; // as the archive declares it
};

UnZip::UnZip() = default;

void UnZip::setSizeLimit(qint64 bytes)
{
    m_sizeLimit = bytes;
}

UnZip::~UnZip() = default;

UnZip::ErrorCode UnZip::openArchive(const QString &path)
{
    closeArchive();
    m_zip = std::make_unique<QuaZip>(path);
    if (!m_zip->open(QuaZip::mdUnzip)) {
        m_zip.reset();
        return OpenFailed;
    }
    return Ok;
}

void UnZip::closeArchive()
{
    m_zip.reset();
}

UnZip::ErrorCode UnZip::extractAll(const QString &folder, ExtractionOptions options,
                                   const std::function<bool()> &stopped)
{
    if (!m_zip)
        return NoOpenArchive;
    if (!QDir().mkpath(folder))
        return CreateDirFailed;

    QList<Entry> entries;
    const ErrorCode checked = readEntries(folder, options, &entries);
    if (checked != Ok)
        return checked;
    // An honest archive too large is refused by its declared sizes, before anything is
    // written; the bytes actually written are counted as well, whatever the headers claim and
    // however entries share their data.
    quint64 declared = 0;
    for (const Entry &entry : entries) {
        declared += entry.size;
        if (entry.size > quint64(m_sizeLimit) || declared > quint64(m_sizeLimit))
            return TooLarge;
    }

    qint64 budget = m_sizeLimit;
    int index = 0;
    for (bool more = m_zip->goToFirstFile(); more; more = m_zip->goToNextFile(), ++index) {
        const Entry &entry = entries.at(index);
        if (entry.target.isEmpty())
            continue;
        if (entry.folder) {
            if (!QDir().mkpath(entry.target))
                return CreateDirFailed;
            continue;
        }
        if (!QDir().mkpath(QFileInfo(entry.target).path()))
            return CreateDirFailed;
        const ErrorCode written = extractEntry(entry.target, &budget, stopped);
        if (written != Ok)
            return written;
    }
    return m_zip->getZipError() == UNZ_OK ? Ok : Corrupted;
}

// Maps every entry to its place under folder and refuses the archive when one of them could
// land outside it: by its own name, by being a link, or through a link already in folder; or
// when it holds more than MaxEntries entries.
UnZip::ErrorCode UnZip::readEntries(const QString &folder, ExtractionOptions options,
                                    QList<Entry> *entries)
{
    const QString root = QDir(folder).absolutePath();
    unzFile archive = m_zip->getUnzFile();
    for (bool more = m_zip->goToFirstFile(); more; more = m_zip->goToNextFile()) {
        unz_file_info64 info;
        if (unzGetCurrentFileInfo64(archive, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
            return Corrupted;
        QByteArray raw(int(info.size_filename), '\0');
        if (unzGetCurrentFileInfo64(archive, &info, raw.data(), raw.size(), nullptr, 0, nullptr, 0)
            != UNZ_OK)
            return Corrupted;
        if (((info.external_fa >> 16) & kFileTypeMask) == kSymbolicLink)
            return UnsafeEntry;
        if (entries->size() == MaxEntries)
            return TooManyEntries;

        Entry entry;
        QStringList parts;
        if (!pathParts(raw, &parts, &entry.folder))
            return UnsafeEntry;
        entry.size = info.uncompressed_size;
        if (!options.testFlag(ExtractPaths)) {
            if (entry.folder)
                parts.clear();
            else
                parts = QStringList{parts.last()};
        }
        QString path = root;
        const int folders = entry.folder ? parts.size() : parts.size() - 1;
        for (int i = 0; i < parts.size(); ++i) {
            path += QLatin1Char('/') + parts.at(i);
            if (i < folders && QFileInfo(path).isSymLink())
                return UnsafeEntry;
        }
        if (!parts.isEmpty())
            entry.target = path;
        entries->append(entry);
    }
    return m_zip->getZipError() == UNZ_OK ? Ok : Corrupted;
}

// Writes the current entry to target, taking what it writes from *budget; an entry that
// would pass the budget leaves no file behind.
UnZip::ErrorCode UnZip::extractEntry(const QString &target, qint64 *budget,
                                     const std::function<bool()> &stopped)
{
    // A link left at the entry's place is replaced, never written through.
    if (QFileInfo(target).isSymLink() && !QFile::remove(target))
        return WriteFailed;

    QuaZipFile entry(m_zip.get());
    if (!entry.open(QIODevice::ReadOnly))
        return Corrupted;
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return WriteFailed;

    QByteArray buffer(int(kCopyChunk), '\0');
    for (;;) {
        if (stopped && stopped())
            return Stopped;
        const qint64 read = entry.read(buffer.data(), buffer.size());
        if (read < 0)
            return Corrupted;
        if (read == 0)
            break;
        if (read > *budget)
            return TooLarge;
        *budget -= read;
        if (out.write(buffer.constData(), read) != read)
            return WriteFailed;
    }
    entry.close();
    if (entry.getZipError() != UNZ_OK)
        return Corrupted;
    // The last bytes are written out first: QSaveFile's commit() takes a file whose buffered
    // bytes did not all reach the disk (a full one) for whole.
    return out.flush() && out.commit() ? Ok : WriteFailed;
}

QString UnZip::formatError(ErrorCode code) const
{
    switch (code) {
    case Ok:
        return QStringLiteral("No error.");
    case OpenFailed:
        return QStringLiteral("Unable to open the archive.");
    case NoOpenArchive:
        return QStringLiteral("No archive has been opened.");
    case Corrupted:
        return QStringLiteral("The archive is damaged or uses an unsupported format.");
    case UnsafeEntry:
        return QStringLiteral("The archive holds an entry that would be written outside the target folder.");
    case CreateDirFailed:
        return QStringLiteral("Unable to create a folder.");
    case WriteFailed:
        return QStringLiteral("Unable to write an extracted file.");
    case TooLarge:
        return QStringLiteral("The archive unpacks to more than the allowed size.");
    case TooManyEntries:
        return QStringLiteral("The archive holds more than the allowed number of entries.");
    case Stopped:
        return QStringLiteral("The extraction was stopped.");
    }
    return QStringLiteral("Unknown error.");
}
