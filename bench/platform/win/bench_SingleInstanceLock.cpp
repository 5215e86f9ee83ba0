// Times a start of the single-instance lock where the file system takes no locks, beside count
// private files of a live process ("<lock>.<pid>.XXXXXX" and "<lock>.turn.<pid>.XXXXXX", half
// each, every one naming that process and a program it does not run, as a killed start leaves
// them once its number is given to another program), each start a process of its own (the lock
// test's LockStart, every lock call refused):
//   ./bench/bench_win_SingleInstanceLock [count...] [work folder]
// (25,000 and 100,000 unless given; the work folder /dev/shm unless given, where a start's sync
// of its own file waits for no writing of others, and for none of the files just made). Rows:
// "cleared", the lock file naming an ended process, which the start clears in its turn; "end of
// the count", the same beside a turn file numbered 2^63-1, where the start reads the private turn
// files to tell whether another start is clearing. Each line: the row, the count, the first
// start's time from its word to its answer and that answer, the same for a second start once the
// first has let go, and the private files left.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>

#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Writes text into a new file at path.
bool writeFile(const QByteArray &path, const QByteArray &text)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, text.constData(), size_t(text.size())) == text.size();
    return ::close(fd) == 0 && written;
}

// A line a start says, empty when it says none.
QByteArray lineOf(QProcess &start)
{
    while (!start.canReadLine()) {
        if (!start.waitForReadyRead(60000))
            return QByteArray();
    }
    return start.readLine().trimmed();
}

// A start's answer to "go" and the time it took, in ms.
QByteArray timedStart(QProcess &start, qint64 *ms)
{
    QElapsedTimer timer;
    timer.start();
    start.write("go\n");
    const QByteArray said = lineOf(start);
    *ms = timer.elapsed();
    return said;
}

bool runRow(const QString &work, const char *row, bool endOfCount, int count)
{
    QTemporaryDir home(work + QStringLiteral("/bench-lock-XXXXXX"));
    const QString folder = home.filePath(QStringLiteral("Halvane"));
    if (!home.isValid() || !QDir().mkdir(folder)
        || !QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return false;
    const QByteArray lock = QFile::encodeName(folder) + "/Halvane.lock";
    QProcess live;
    live.start(QStringLiteral("cat"), QStringList());
    QProcess ended;
    ended.start(QStringLiteral("true"), QStringList());
    if (!live.waitForStarted() || !ended.waitForFinished())
        return false;
    const QByteArray host = QSysInfo::machineHostName().toUtf8();
    const QByteArray pid = QByteArray::number(live.processId());
    const QByteArray text = pid + "\nHalvaneApp\n" + host + '\n';
    for (int i = 0; i < count; ++i) {
        const QByteArray suffix = QByteArray::number(i, 36).rightJustified(6, '0');
        const QByteArray name = (i % 2 ? lock + ".turn." : lock + '.') + pid + '.' + suffix;
        if (!writeFile(name, text))
            return false;
    }
    const QByteArray dead = QByteArray::number(ended.processId()) + "\nHalvaneApp\n" + host + '\n';
    if (!writeFile(lock, dead) || (endOfCount && !writeFile(lock + ".turn.9223372036854775807", dead)))
        return false;

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(KOV_NO_LOCKS));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
    QProcess first;
    QProcess second;
    for (QProcess *start : {&first, &second}) {
        start->setProcessEnvironment(environment);
        start->start(QStringLiteral(KOV_LOCK_START), {QStringLiteral("Halvane")});
        if (lineOf(*start) != "ready")
            return false;
    }
    qint64 firstMs = 0;
    qint64 secondMs = 0;
    const QByteArray firstSaid = timedStart(first, &firstMs);
    first.write("end\n");
    lineOf(first);
    const QByteArray secondSaid = timedStart(second, &secondMs);
    for (QProcess *start : {&first, &second, &live}) {
        start->closeWriteChannel();
        start->waitForFinished();
    }
    const int left = QDir(folder).entryList({QStringLiteral("Halvane.lock.*.??????")}, QDir::Files).size();
    std::printf("%-18s %7d private files: first %5lld ms (%s), again %5lld ms (%s), %d left\n", row, count,
                firstMs, firstSaid.constData(), secondMs, secondSaid.constData(), left);
    std::fflush(stdout);
    return firstSaid == "held" && secondSaid == "held";
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QList<int> counts;
    QString work = QStringLiteral("/dev/shm");
    for (const QString &argument : app.arguments().mid(1)) {
        bool number = false;
        const int count = argument.toInt(&number);
        if (number)
            counts << count;
        else
            work = argument;
    }
    if (counts.isEmpty())
        counts = {25000, 100000};
    bool held = true;
    for (const int count : counts) {
        held = runRow(work, "cleared", false, count) && held;
        held = runRow(work, "end of the count", true, count) && held;
    }
    return held ? 0 : 1;
}
