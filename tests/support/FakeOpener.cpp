/*
 * Writes a shell script into a private temporary folder that is alone on PATH, and follows its
 * runs through note files in that folder. Each run appends its process id to "started", to
 * "waiting" once it holds the FIFO "gate" (held runs only), and to "ended". The counts are the
 * line counts of those files. letGo() writes one line into the gate, and that line ends the
 * blocking read of one held run. The static helpers tell whether the system's xdg-open can stand
 * for a desktop without a browser.
 */
#include "FakeOpener.h"

#include "TestBound.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Each run notes its process id as it begins, as it waits at the gate and as it ends. A held run
// takes the gate for reading and writing before it notes its wait, so that the test's write
// finds a reader from then on and ends the wait of one run.
QByteArray script(int status, FakeOpener::Ends ends, const QString &folder)
{
    const QByteArray at = QFile::encodeName(folder);
    QByteArray text = "#!/bin/sh\n"
                      "echo $$ >> '" + at + "/started'\n"
                      "echo \"xdg-open: no method available for opening '$1'\"\n"
                      "echo \"xdg-open: no method available for opening '$1'\" >&2\n";
    // Opening the FIFO for reading and writing does not block, so the run holds a reader at once;
    // the wait is noted only afterwards, so a counted wait means letGo() finds a reader.
    if (ends == FakeOpener::Ends::WhenLetGo)
        text += "exec 3<> '" + at + "/gate'\n"
                "echo $$ >> '" + at + "/waiting'\n"
                "read line <&3\n";
    text += "echo $$ >> '" + at + "/ended'\n";
    // A negative status makes the script kill itself: -9 gives "kill -9 $$", while 3 gives "exit
    // 3".
    text += status < 0 ? "kill -" + QByteArray::number(-status) + " $$\n" : "exit " + QByteArray::number(status) + "\n";
    return text;
}

const char *const kSystemFolders[] = {"/usr/local/bin", "/usr/bin", "/bin"};

// The browsers Debian's xdg-open tries where the desktop names none.
const char *const kXdgOpensBrowsers[] = {"x-www-browser", "firefox",          "iceweasel",     "seamonkey",
                                         "mozilla",       "epiphany",         "konqueror",     "chromium",
                                         "chromium-browser", "google-chrome", "www-browser",   "links2",
                                         "elinks",        "links",            "lynx",          "w3m"};

} // namespace

QString FakeOpener::withoutDebiansXdgOpen()
{
    if (!QFileInfo(QStringLiteral("/usr/bin/xdg-open")).isExecutable())
        return QStringLiteral("no /usr/bin/xdg-open (Debian's xdg-utils) on this machine");
    QStringList folders;
    for (const char *folder : kSystemFolders)
        folders << QLatin1String(folder);
    for (const char *browser : kXdgOpensBrowsers) {
        // Only the system folders are searched, whatever PATH is now; the first browser found is
        // named in the reason.
        const QString found = QStandardPaths::findExecutable(QLatin1String(browser), folders);
        if (!found.isEmpty())
            return QStringLiteral("a browser is installed (%1): xdg-open would open the address").arg(found);
    }
    return QString();
}

QByteArray FakeOpener::systemPath()
{
    QByteArrayList folders;
    for (const char *folder : kSystemFolders)
        folders << folder;
    // Gives "/usr/local/bin:/usr/bin:/bin".
    return folders.join(':');
}

// m_folder is declared before m_path, so the folder exists when PATH is set to it; PATH is
// restored when the object goes.
FakeOpener::FakeOpener(int status, Ends ends, const QString &name)
    : m_path("PATH", QFile::encodeName(m_folder.path()))
{
    // A name with a slash would lead out of the folder; the opener then stays invalid.
    if (!m_folder.isValid() || name.contains(QLatin1Char('/')))
        return;
    QFile opener(m_folder.filePath(name));
    if (!opener.open(QIODevice::WriteOnly) || opener.write(script(status, ends, m_folder.path())) < 0)
        return;
    opener.close();
    // Valid only once the script is executable and the gate exists, even for runs that end at once
    // and never use the gate.
    m_valid = opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)
              && ::mkfifo(QFile::encodeName(m_folder.filePath(QStringLiteral("gate"))).constData(), 0600) == 0;
}

FakeOpener::~FakeOpener()
{
    // Each run that waited but has not ended is let go once; the loop stops at the first write
    // that finds no reader.
    for (int run = ended(); run < waiting(); ++run) {
        if (!letGo())
            break;
    }
}

QString FakeOpener::program() const
{
    // The gate is made with mode 0600, so it is not listed as executable.
    const QStringList names = QDir(m_folder.path()).entryList(QDir::Files | QDir::Executable);
    return names.isEmpty() ? QString() : m_folder.filePath(names.first());
}

int FakeOpener::started() const
{
    return lines("started");
}

int FakeOpener::waiting() const
{
    return lines("waiting");
}

int FakeOpener::ended() const
{
    return lines("ended");
}

qint64 FakeOpener::lastPid() const
{
    QFile file(m_folder.filePath(QStringLiteral("started")));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    // A complete file ends with a newline, so the last split part is empty and the last process id
    // is the part before it.
    const QList<QByteArray> pids = file.readAll().split('\n');
    return pids.size() < 2 ? 0 : pids.at(pids.size() - 2).toLongLong();
}

bool FakeOpener::letGo()
{
    // Without a reader, the gate refuses a writer that does not wait (ENXIO).
    const int gate = ::open(QFile::encodeName(m_folder.filePath(QStringLiteral("gate"))).constData(),
                            O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (gate < 0)
        return false;
    const bool written = ::write(gate, "go\n", 3) == 3;
    ::close(gate);
    return written;
}

bool FakeOpener::blockUntilWaiting() const
{
    // Polls with usleep rather than an event loop, so no event of the caller runs meanwhile;
    // returns false once the test's bound has run out.
    while (waiting() == 0) {
        if (TestBound::remainingMs() == 0)
            return false;
        ::usleep(1000);
    }
    return true;
}

int FakeOpener::lines(const char *file) const
{
    QFile noted(m_folder.filePath(QLatin1String(file)));
    // A missing file, where no run has reached that point, counts as 0.
    return noted.open(QIODevice::ReadOnly) ? noted.readAll().count('\n') : 0;
}
