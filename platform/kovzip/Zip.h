#pragma once

#include "kovzip_global.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QSaveFile;
class QuaZip;

// Writes a standard zip archive. Every added file is stored under its file name, without
// its folders, at the top of the archive; names are written in UTF-8 and marked so, and a
// name holding a control character is refused.
// The archive appears at its path only when closeArchive() succeeds after every addFiles()
// did: a failed archive leaves whatever was at the path before. Blocking; one object per
// thread.
class KOVZIP_EXPORT Zip
{
public:
    enum ErrorCode {
        Ok = 0,
        OpenFailed,
        NoOpenArchive,
        FileExists,
        FileNotFound,
        ReadFailed,
        WriteFailed,
        // The file's name holds a control character.
        InvalidName,
        // Asked to stop while adding.
        Stopped
    };

    // Deflate levels 1 to 9; AutoFull (and any value above 9) is the best compression.
    enum CompressionLevel {
        Store = 0,
        Deflate1 = 1, Deflate2, Deflate3, Deflate4, Deflate5, Deflate6, Deflate7, Deflate8, Deflate9,
        AutoFull = 12
    };

    Zip();
    ~Zip();

    // Starts a new archive at path. Without overwrite an existing file there is an error.
    ErrorCode createArchive(const QString &path, bool overwrite = true);
    // Adds regular files by path. After a failure the archive can only be closed, and
    // closing it reports the failure. stopped, when given, is asked between two blocks of a file.
    ErrorCode addFiles(const QStringList &paths, CompressionLevel level = AutoFull,
                       const std::function<bool()> &stopped = {});
    ErrorCode closeArchive();

private:
    ErrorCode addFile(const QString &path, int level, const std::function<bool()> &stopped);
    void discard();

    std::unique_ptr<QSaveFile> m_file;
    std::unique_ptr<QuaZip> m_zip;
    ErrorCode m_failure = Ok;

    Q_DISABLE_COPY(Zip)
};
