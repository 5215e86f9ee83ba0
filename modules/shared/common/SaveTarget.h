#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// A file the user chose to save to. Checking it never changes what it holds, and writing it
// never leaves it half written.
class SaveTarget
{
public:
    // True when path can be opened for writing. An existing file is opened for appending, so
    // its contents stay as they were; a file that the check had to create is removed again.
    static bool probe(const QString &path);

    // Writes data through a temporary file beside path (ShortSaveName), which takes path's place
    // only once it is whole, on the disk; on failure path keeps what it held.
    static bool write(const QString &path, const QByteArray &data);

    // Writes a zip archive at path holding files under their names (probed first, then
    // written like write()); on failure path keeps what it held.
    static bool archive(const QString &path, const QStringList &files);

    // Asked once a save to path failed: true when the file system refuses path as too long
    // (FileNameLimit). Looks the name up only.
    static bool nameTooLong(const QString &path);

    // The message of a failed save to path: failed ("文件保存失败") and "！", or with the cause
    // where the name is too long ("文件保存失败：文件名或路径太长！").
    static QString failureText(const QString &failed, const QString &path);
};
