// Starts of the client's lock steps, for the rounds of win_SingleInstanceLock: says "ready";
// then for each line "go" takes the single-instance lock of the name given and, holding it,
// drops a settings lock left behind, as the launcher does, says "held", "refused" (held
// elsewhere) or "failed", and at the next line lets the lock go and says "ended". With "paused"
// it says "opened" between opening the lock file and locking it, with "turn" it says "turn" once
// it has its turn to clear a lock file where the file system takes no locks, with "passing" it
// says "passing" between reading the last turn file as naming no live start and taking the next,
// with "recounting" it says "recounting" before each look for other starts clearing where it
// finds no number to follow the last turn file's, with "reading" it says "reading <file name>"
// between looking at a file beside the lock and opening it to read; each time it goes on at the
// next line. It ends with its input.
// LockStart <name> [paused] [turn] [passing] [recounting] [reading]

#include <win/Registry.h>
#include <win/SingleInstanceLock.h>

#include <QString>

#include <QByteArray>

#include <cstdio>
#include <cstring>

namespace {

void say(const char *line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

bool nextLine()
{
    char line[64];
    return std::fgets(line, sizeof line, stdin) != nullptr;
}

void pauseAfterOpening()
{
    say("opened");
    nextLine();
}

void pauseWithTurn()
{
    say("turn");
    nextLine();
}

void pauseBeforePassing()
{
    say("passing");
    nextLine();
}

void pauseBeforeRecounting()
{
    say("recounting");
    nextLine();
}

void pauseBeforeReading(const char *path)
{
    const char *slash = std::strrchr(path, '/');
    say(QByteArray("reading ").append(slash ? slash + 1 : path).constData());
    nextLine();
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 2)
        return 2;
    for (int arg = 2; arg < argc; ++arg) {
        if (std::strcmp(argv[arg], "paused") == 0)
            SingleInstanceLock::setBeforeLocking(&pauseAfterOpening);
        else if (std::strcmp(argv[arg], "turn") == 0)
            SingleInstanceLock::setBeforeClearing(&pauseWithTurn);
        else if (std::strcmp(argv[arg], "passing") == 0)
            SingleInstanceLock::setBeforePassing(&pauseBeforePassing);
        else if (std::strcmp(argv[arg], "recounting") == 0)
            SingleInstanceLock::setBeforeRecounting(&pauseBeforeRecounting);
        else if (std::strcmp(argv[arg], "reading") == 0)
            SingleInstanceLock::setBeforeReading(&pauseBeforeReading);
    }
    const QString name = QString::fromLocal8Bit(argv[1]);
    say("ready");
    while (nextLine()) {
        {
            SingleInstanceLock lock(name);
            const SingleInstanceLock::Result result = lock.tryLock();
            if (result == SingleInstanceLock::Acquired)
                Registry::dropLeftLock();
            say(result == SingleInstanceLock::Acquired        ? "held"
                : result == SingleInstanceLock::HeldElsewhere ? "refused"
                                                              : "failed");
            nextLine();
        }
        say("ended");
    }
    return 0;
}
