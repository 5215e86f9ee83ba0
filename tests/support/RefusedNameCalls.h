#pragma once

#include <core/engine/WorkingFolder_p.h>

#include <cerrno>

// While it lives, working folders publish as on a file system that refuses both ways of taking
// a name without replacing what is there, as exFAT through FUSE does: rename with
// RENAME_NOREPLACE fails with EINVAL, a hard link with EPERM. For tests that link KOVCore_objects.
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
        WorkingFolder::setNameCalls(calls);
    }
    ~RefusedNameCalls() { WorkingFolder::setNameCalls({}); }

    RefusedNameCalls(const RefusedNameCalls &) = delete;
    RefusedNameCalls &operator=(const RefusedNameCalls &) = delete;
};
