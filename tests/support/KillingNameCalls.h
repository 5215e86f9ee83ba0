#pragma once

#include <core/engine/WorkingFolder_p.h>

#include <QString>
#include <QStringList>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

// For a child process of a test that stands for a task killed while it names its files: working
// folders take names with the system's calls (or, links refused, as on exFAT through FUSE: see
// RefusedNameCalls, whose inodes it does not trust either), and the process ends by SIGKILL
// right after the count-th successful call of the step. For tests that link KOVCore_objects.
namespace KillingNameCalls {

enum class Step {
    // Every rename, link or reservation of a name by an empty file.
    Any,
    // A file moved or linked aside into a working folder (into a ".kept" folder).
    Aside,
    // A new file moved or linked to its final name (from a ".part" name).
    In,
};

namespace Detail {

inline Step step = Step::Any;
inline int count = 0;
inline int calls = 0;
inline bool refusingLinks = false;
inline bool refusingNoReplace = false;

inline bool endsWith(const char *text, const char *ending)
{
    const size_t size = std::strlen(text);
    const size_t endingSize = std::strlen(ending);
    return size >= endingSize && std::strcmp(text + size - endingSize, ending) == 0;
}

inline int after(int result, const char *from, const char *to)
{
    if (result != 0)
        return result;
    const bool counted = step == Step::Any || (step == Step::Aside && std::strstr(to, ".kept/") != nullptr)
                         || (step == Step::In && endsWith(from, ".part"));
    if (counted && ++calls == count)
        ::kill(::getpid(), SIGKILL);
    return result;
}

inline int renameNoReplace(const char *from, const char *to)
{
    if (refusingLinks || refusingNoReplace) {
        errno = EINVAL;
        return -1;
    }
    return after(::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE), from, to);
}

inline int link(const char *from, const char *to)
{
    if (refusingLinks) {
        errno = EPERM;
        return -1;
    }
    return after(::link(from, to), from, to);
}

inline int rename(const char *from, const char *to)
{
    return after(std::rename(from, to), from, to);
}

inline int createNew(const char *path)
{
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return -1;
    ::close(fd);
    return after(0, "", path);
}

} // namespace Detail

// killPoint: "any:N", "aside:N" or "in:N" (N from 1); false for another text. Where links are
// refused, or unstableIdentity, no inode or change time is trusted (see UnstableIdentity).
// refuseNoReplace refuses only the rename without replacing, as file systems that keep links
// but know no such rename do, so that a move is a link and an unlink.
inline bool install(const QString &killPoint, bool refuseLinks, bool unstableIdentity = false,
                    bool refuseNoReplace = false)
{
    const QStringList parts = killPoint.split(QLatin1Char(':'));
    bool number = false;
    const int count = parts.value(1).toInt(&number);
    const QString step = parts.value(0);
    if (parts.size() != 2 || !number || count < 1)
        return false;
    if (step == QLatin1String("any"))
        Detail::step = Step::Any;
    else if (step == QLatin1String("aside"))
        Detail::step = Step::Aside;
    else if (step == QLatin1String("in"))
        Detail::step = Step::In;
    else
        return false;
    Detail::count = count;
    Detail::calls = 0;
    Detail::refusingLinks = refuseLinks;
    Detail::refusingNoReplace = refuseNoReplace;
    WorkingFolder::NameCalls calls;
    calls.renameNoReplace = &Detail::renameNoReplace;
    calls.link = &Detail::link;
    calls.rename = &Detail::rename;
    calls.createNew = &Detail::createNew;
    if (refuseLinks || unstableIdentity)
        calls.stableIdentity = [](const char *) { return false; };
    WorkingFolder::setNameCalls(calls);
    return true;
}

} // namespace KillingNameCalls
