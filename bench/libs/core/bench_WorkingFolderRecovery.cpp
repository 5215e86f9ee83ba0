// Times the clearing that takes back the publications of a killed task, the reader of its
// journal included:
//   ./bench/bench_core_WorkingFolderRecovery <count> [work folder]
// A child process names count new files in a fresh folder and ends without settling, as a kill
// leaves it; then the clearing reads count records, looks at count names and removes count
// files. "garbage" as the count: the journal of one publication followed by a line of 64 MiB
// without its end, which the reader gives up on at its first 4 KiB.

#include <core/engine/WorkingFolder_p.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// In a child process: publishes count files of one line where none was and ends as killed.
void publishAndDie(const QString &folder, int count)
{
    const pid_t pid = ::fork();
    if (pid != 0) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        return;
    }
    WorkingFolder work(folder);
    for (int i = 0; i < count; ++i) {
        const QString part = work.newFile();
        QFile file(part);
        file.open(QIODevice::WriteOnly);
        file.write("13900000001\r\n");
        file.close();
        work.publish(part, folder + QStringLiteral("/f%1.txt").arg(i));
    }
    std::_Exit(0);
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 2) {
        std::printf("usage: %s <count>|garbage [work folder]\n", argv[0]);
        return 2;
    }
    const bool garbage = std::strcmp(argv[1], "garbage") == 0;
    const int count = garbage ? 1 : std::atoi(argv[1]);
    QTemporaryDir dir(argc > 2 ? QString::fromLocal8Bit(argv[2]) + QStringLiteral("/recovery-XXXXXX")
                               : QDir::tempPath() + QStringLiteral("/recovery-XXXXXX"));
    publishAndDie(dir.path(), count);
    const QStringList working = QDir(dir.path()).entryList({QStringLiteral(".kovwork-*")}, QDir::Dirs | QDir::Hidden);
    if (working.size() != 1)
        return 1;
    QFile journal(dir.filePath(working.first() + QStringLiteral("/journal")));
    if (garbage) {
        journal.open(QIODevice::Append);
        journal.write(QByteArray(64 << 20, 'x'));
        journal.close();
    }
    const qint64 bytes = journal.size();

    QElapsedTimer timer;
    timer.start();
    WorkingFolder::clearAbandoned(dir.path());
    const qint64 ms = timer.elapsed();
    const int left = QDir(dir.path()).entryList({QStringLiteral("f*.txt")}, QDir::Files).size();
    std::printf("%s: journal %lld bytes, cleared in %lld ms, %d of the task's files left\n", argv[1], bytes, ms, left);
    return 0;
}
