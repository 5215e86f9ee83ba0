#pragma once

#include "kovzip_global.h"

#include <QFlags>
#include <QString>

#include <functional>
#include <memory>

class QuaZip;

// Reads a standard zip archive. Entry names are taken as UTF-8 when the archive marks
// them so or when they are valid UTF-8, and as GBK otherwise (archives made on Chinese
// Windows). Extraction never writes outside the target folder: an archive with an entry
// whose name holds a control character (NUL included), an empty, "." or ".." piece, a
// leading "/" or "\\" or a drive letter, or that is a symbolic link, is refused whole, before
// anything is written. Nor does one extraction write more than its size limit (by default
// MaxExtractedSize bytes): an
// archive whose entries declare more is refused whole, before anything is written, and the
// bytes actually written are counted too (entries may share their data), ending the
// extraction with TooLarge before the file that would pass the cap appears. An archive of more
// than MaxEntries entries is refused whole too (TooManyEntries), before anything is written.
// Blocking; one object per thread. Destroying the reader releases the archive file.
class KOVZIP_EXPORT UnZip
{
public:
    enum ErrorCode {
        Ok = 0,
        OpenFailed,
        NoOpenArchive,
        Corrupted,
        UnsafeEntry,
        CreateDirFailed,
        WriteFailed,
        TooLarge,
        TooManyEntries,
        // Asked to stop while extracting.
        Stopped
    };

    // The archives come from the services, whose largest file, the base segment table, is
    // 7.7 MB unpacked today and would stay below 64 MiB even listing every mobile segment;
    // more than that is no archive of theirs and could fill the disk.
    static constexpr qint64 MaxExtractedSize = 64 * 1024 * 1024;
    // Every archive the client unpacks holds a few entries: one table of a segment update, of
    // the recommendations or of the pack statistics, a backup's three databases. Each entry
    // is a file to write (100,000 one-byte entries took over a minute).
    static constexpr int MaxEntries = 256;

    enum ExtractionOption {
        // Recreates the entries' folders inside the target folder; without it every file
        // lands directly in the target folder under its own name.
        ExtractPaths = 0x0001
    };
    Q_DECLARE_FLAGS(ExtractionOptions, ExtractionOption)

    UnZip();
    ~UnZip();

    // The most one extraction may write. Archives of the services keep MaxExtractedSize; a
    // caller unpacking a file of another kind (the user's own backup) sets its own.
    void setSizeLimit(qint64 bytes);

    ErrorCode openArchive(const QString &path);
    void closeArchive();
    // Writes every file of the open archive into folder, made when missing, replacing
    // files of the same name. A file is replaced only once its entry has been read whole
    // and its checksum matched. stopped, when given, is asked between two blocks of a file: a
    // true answer ends the extraction there, the file in progress not written.
    ErrorCode extractAll(const QString &folder, ExtractionOptions options = ExtractPaths,
                         const std::function<bool()> &stopped = {});

    QString formatError(ErrorCode code) const;

private:
    struct Entry;

    ErrorCode readEntries(const QString &folder, ExtractionOptions options,
                          QList<Entry> *entries);
    ErrorCode extractEntry(const QString &target, qint64 *budget, const std::function<bool()> &stopped);

    std::unique_ptr<QuaZip> m_zip;
    qint64 m_sizeLimit = MaxExtractedSize;

    Q_DISABLE_COPY(UnZip)
};

Q_DECLARE_OPERATORS_FOR_FLAGS(UnZip::ExtractionOptions)
