#pragma once

#include <core/engine/WorkingFolder_p.h>

// While it lives, working folders take the system's own calls to take names, but trust no
// inode or change time (FileIdentity): as on a network share (NFS, CIFS) or FAT, where only the
// size and the digest tell a task's file from another of the same content. For tests that link
// KOVCore_objects.
class UnstableIdentity
{
public:
    UnstableIdentity()
    {
        WorkingFolder::NameCalls calls;
        calls.stableIdentity = [](const char *) { return false; };
        WorkingFolder::setNameCalls(calls);
    }
    ~UnstableIdentity() { WorkingFolder::setNameCalls({}); }

    UnstableIdentity(const UnstableIdentity &) = delete;
    UnstableIdentity &operator=(const UnstableIdentity &) = delete;
};
