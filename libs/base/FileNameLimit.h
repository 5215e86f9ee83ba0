#pragma once

#include <QString>

// Whether the system refuses a path as too long: a name in it past its file system's limit
// (NAME_MAX, 255 bytes on most; 255 UTF-16 units on FAT and exFAT), or the whole path past
// PATH_MAX. Asked after a save failed, it tells a name too long apart from a folder that is full
// or cannot be written: the file system's own answer (ENAMETOOLONG), not a count of bytes, and
// nothing is written.
class FileNameLimit
{
public:
    static bool exceededBy(const QString &path);
};
