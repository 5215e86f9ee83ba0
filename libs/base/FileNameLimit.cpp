#include "FileNameLimit.h"

#include <QFile>

#include <cerrno>
#include <sys/stat.h>

bool FileNameLimit::exceededBy(const QString &path)
{
    // The look-up of each name answers ENAMETOOLONG where its file system takes no such name,
    // whether or not the file is there.
    struct stat status;
    return ::lstat(QFile::encodeName(path).constData(), &status) != 0 && errno == ENAMETOOLONG;
}
