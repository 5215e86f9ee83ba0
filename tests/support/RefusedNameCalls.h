#pragma once

#include <core/engine/WorkingFolder_p.h>

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>

// While it lives, working folders publish as on a file system that refuses both ways of taking
// a name without replacing what is there, as exFAT through FUSE does: rename with
// RENAME_NOREPLACE fails with EINVAL, a hard link with EPERM; and whose inodes and change times
// tell nothing (a remount gives every file another inode: remount()). For tests that link
// KOVCore_objects.
class RefusedNameCalls
{
public:
    RefusedNameCalls()
    {
        WorkingFolder::NameCalls calls;
        calls.renameNoReplace = [](const char *, const char *) {
            errno = EINVAL;
            return -1;
        };
        calls.link = [](const char *, const char *) {
            errno = EPERM;
            return -1;
        };
        calls.stableIdentity = [](const char *) { return false; };
        WorkingFolder::setNameCalls(calls);
    }

    // As a remount of FAT or exFAT through FUSE leaves them: every regular file below folder
    // another inode, with its content and modification time. False when one could not be copied.
    static bool remount(const QString &folder)
    {
        QDirIterator files(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            const QString copy = path + QStringLiteral(".remount");
            const QDateTime modified = QFileInfo(path).lastModified();
            QFile file(copy);
            if (!QFile::copy(path, copy) || !file.open(QIODevice::ReadWrite)
                || !file.setFileTime(modified, QFileDevice::FileModificationTime)
                || std::rename(QFile::encodeName(copy).constData(), QFile::encodeName(path).constData()) != 0)
                return false;
        }
        return true;
    }
    ~RefusedNameCalls() { WorkingFolder::setNameCalls({}); }

    RefusedNameCalls(const RefusedNameCalls &) = delete;
    RefusedNameCalls &operator=(const RefusedNameCalls &) = delete;
};
