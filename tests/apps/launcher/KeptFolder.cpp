// Leaves in a folder what an export running on another machine leaves on a share: a working
// folder whose journal names that machine and was written just now, so that a start of the
// client lets it wait a day and tells of its kept files, and <count> kept files
// "<n>.kept/f<n>.txt" two days old; notes the working folder in the settings of
// XDG_CONFIG_HOME, as the export did. Prints the working folder.
// kovkeptfolder <folder> <count>

#include <core/engine/PublicationFolders.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char *argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <folder> <count>\n", argv[0]);
        return 2;
    }
    const QString working = QString::fromLocal8Bit(argv[1]) + QStringLiteral("/.kovwork-00000001");
    const int count = std::atoi(argv[2]);
    if (!QDir().mkpath(working) || ::chmod(QFile::encodeName(working).constData(), 0700) != 0)
        return 1;
    const timespec old{::time(nullptr) - 2 * 24 * 3600, 0};
    const timespec times[2] = {old, old};
    for (int i = 1; i <= count; ++i) {
        const QString kept = working + QStringLiteral("/%1.kept").arg(i);
        QFile file(kept + QStringLiteral("/f%1.txt").arg(i));
        if (!QDir().mkpath(kept) || !file.open(QIODevice::WriteOnly) || file.write("the user's\r\n") != 12)
            return 1;
        file.close();
        if (::utimensat(AT_FDCWD, QFile::encodeName(file.fileName()).constData(), times, 0) != 0
            || ::utimensat(AT_FDCWD, QFile::encodeName(kept).constData(), times, 0) != 0)
            return 1;
    }
    QFile journal(working + QStringLiteral("/journal"));
    const QByteArray header = "kovwork-journal 2 another-machine another-boot 1 1\n";
    if (!journal.open(QIODevice::WriteOnly) || journal.write(header) != header.size()
        || !journal.setPermissions(QFile::ReadOwner | QFile::WriteOwner))
        return 1;
    journal.close();
    if (::utimensat(AT_FDCWD, QFile::encodeName(working).constData(), times, 0) != 0
        || !PublicationFolders::add(working))
        return 1;
    std::printf("%s\n", qPrintable(working));
    return 0;
}
