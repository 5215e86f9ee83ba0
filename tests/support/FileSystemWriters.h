#pragma once

#include <core/engine/WorkingFolder_p.h>

// While it lives, working folders take the system's own calls to take names, but see every
// file system as one that only this machine writes (a local disk) or as one that other
// machines may write too (a network share, NFS or CIFS, or a share through FUSE), whatever its
// kind (FileSystemKind). For tests that link KOVCore_objects.
class FileSystemWriters
{
public:
    enum Writers { ThisMachineAlone, OtherMachinesToo };

    explicit FileSystemWriters(Writers writers)
    {
        WorkingFolder::NameCalls calls;
        calls.writtenHereAlone = writers == ThisMachineAlone ? +[](const char *) { return true; }
                                                             : +[](const char *) { return false; };
        WorkingFolder::setNameCalls(calls);
    }
    ~FileSystemWriters() { WorkingFolder::setNameCalls({}); }

    FileSystemWriters(const FileSystemWriters &) = delete;
    FileSystemWriters &operator=(const FileSystemWriters &) = delete;
};
