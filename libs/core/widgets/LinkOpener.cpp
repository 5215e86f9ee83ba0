#include "LinkOpener_p.h"

#include <base/BoundSetting.h>
#include <base/DebugLine.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSet>
#include <QStandardPaths>
#include <QUrl>

#include <unistd.h>

namespace {

// The hand-overs not yet destroyed, and whether the application's end knows of them.
struct Listed
{
    QSet<LinkOpener *> openers;
    bool hooked = false;
};

Listed &listed()
{
    static Listed all;
    return all;
}

// Runs the opener as a child of its own, its output nowhere, and says so on its own output once
// the opener's process is there: ending the shell from then on leaves the opener running, and
// with it the hand-over. The shell's status is the opener's.
const char kShell[] = "\"$@\" </dev/null >/dev/null 2>&1 & echo; wait $!";

// The desktop as Qt's services name it where they choose its opener: XDG_CURRENT_DESKTOP whole,
// else the variables of older KDE and GNOME sessions, else DESKTOP_SESSION's name of the two.
QByteArray desktopName()
{
    const QByteArray current = qgetenv("XDG_CURRENT_DESKTOP");
    if (!current.isEmpty())
        return current.toUpper();
    if (!qEnvironmentVariableIsEmpty("KDE_FULL_SESSION"))
        return QByteArrayLiteral("KDE");
    if (!qEnvironmentVariableIsEmpty("GNOME_DESKTOP_SESSION_ID"))
        return QByteArrayLiteral("GNOME");
    const QByteArray session = qgetenv("DESKTOP_SESSION");
    if (session == "kde")
        return QByteArrayLiteral("KDE");
    if (session == "gnome")
        return QByteArrayLiteral("GNOME");
    return QByteArray();
}

} // namespace

int LinkOpener::waitMs()
{
    return BoundSetting::milliseconds(WaitVariable, WaitMs);
}

QStringList LinkOpener::find()
{
    QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        QByteArray named = qgetenv("DEFAULT_BROWSER");
        if (named.isEmpty())
            named = qgetenv("BROWSER");
        if (!named.isEmpty())
            opener = QStandardPaths::findExecutable(QString::fromLocal8Bit(named));
    }
    if (opener.isEmpty()) {
        const QByteArray desktop = desktopName();
        if (desktop == "KDE") {
            opener = QStandardPaths::findExecutable(QStringLiteral("kfmclient"));
            if (!opener.isEmpty())
                return {opener, QStringLiteral("exec")};
        } else if (desktop == "GNOME") {
            opener = QStandardPaths::findExecutable(QStringLiteral("gnome-open"));
        }
    }
    for (const char *browser : {"google-chrome", "firefox", "mozilla", "opera"}) {
        if (!opener.isEmpty())
            break;
        opener = QStandardPaths::findExecutable(QLatin1String(browser));
    }
    return opener.isEmpty() ? QStringList() : QStringList{opener};
}

LinkOpener::LinkOpener(const QStringList &opener)
    : m_opener(opener.value(0))
    , m_arguments(opener.mid(1))
{
    Listed &all = listed();
    if (!all.hooked && QCoreApplication::instance()) {
        all.hooked = true;
        qAddPostRoutine(endAll);
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, endAll);
    }
    all.openers.insert(this);
    connect(this, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this, &LinkOpener::onFinished);
    connect(this, &QProcess::errorOccurred, this, &LinkOpener::onError);
    m_wait.setSingleShot(true);
    connect(&m_wait, &QTimer::timeout, this, &LinkOpener::onWaitOver);
    connect(this, &QProcess::readyReadStandardOutput, this, &LinkOpener::onHandedOver);
    setStandardInputFile(QProcess::nullDevice());
    setStandardErrorFile(QProcess::nullDevice());
}

void LinkOpener::open(const QUrl &url)
{
    m_wait.start(waitMs());
    start(QStringLiteral("/bin/sh"), QStringList{QStringLiteral("-c"), QString::fromLatin1(kShell), QStringLiteral("sh"),
                                                 m_opener}
                                         + m_arguments + QStringList{QString::fromLatin1(url.toEncoded())});
}

LinkOpener::~LinkOpener()
{
    listed().openers.remove(this);
}

void LinkOpener::setupChildProcess()
{
    // As a detached program: the terminal's hang-up and keys of the client's session do not
    // reach the opener and the browser it runs.
    ::setsid();
}

void LinkOpener::onFinished(int exitCode, QProcess::ExitStatus exitStatus)
{
    const bool waited = m_wait.isActive();
    m_wait.stop();
    if (m_letGo) {
        deleteLater();
        return;
    }
    const QString ended = exitStatus == QProcess::CrashExit ? QStringLiteral("crashed")
                                                            : QStringLiteral("ended with status %1").arg(exitCode);
    if (!waited) {
        DebugLine::write(QStringLiteral("BrowserLink: \"%1\" %2 after its wait").arg(m_opener, ended));
    } else if (exitStatus == QProcess::NormalExit && exitCode == 0) {
        DebugLine::write(QStringLiteral("BrowserLink: \"%1\" handed the address on").arg(m_opener));
    } else {
        DebugLine::write(QStringLiteral("BrowserLink: \"%1\" %2: the address is not opened").arg(m_opener, ended));
        emit failed();
    }
    deleteLater();
}

void LinkOpener::onError(QProcess::ProcessError error)
{
    // Every other error ends in finished().
    if (error != QProcess::FailedToStart)
        return;
    m_wait.stop();
    DebugLine::write(QStringLiteral("BrowserLink: \"%1\" could not be started: the address is not opened").arg(m_opener));
    emit failed();
    deleteLater();
}

void LinkOpener::onHandedOver()
{
    readAllStandardOutput();
    m_handedOver = true;
    letGoWhereTooMany();
}

void LinkOpener::onWaitOver()
{
    DebugLine::write(QStringLiteral("BrowserLink: \"%1\" still runs after %2 ms: the address counts as opened")
                         .arg(m_opener)
                         .arg(waitMs()));
    m_pastWait = true;
    letGoWhereTooMany();
}

void LinkOpener::letGoWhereTooMany()
{
    if (!m_pastWait || !m_handedOver || m_letGo)
        return;
    int kept = 0;
    for (const LinkOpener *process : qAsConst(listed().openers))
        kept += process->m_pastWait && !process->m_letGo && process->state() != QProcess::NotRunning ? 1 : 0;
    if (kept <= KeptPastWait)
        return;
    DebugLine::write(QStringLiteral("BrowserLink: \"%1\" runs on alone: %2 more are kept past their wait")
                         .arg(m_opener)
                         .arg(KeptPastWait));
    m_letGo = true;
    // The shell alone, as at the application's end: finished() follows.
    kill();
}

void LinkOpener::endAll()
{
    const QDeadlineTimer handOver(EndWaitMs);
    const QSet<LinkOpener *> openers = listed().openers;
    for (LinkOpener *process : openers) {
        process->disconnect();
        process->m_wait.stop();
        if (process->state() != QProcess::NotRunning) {
            // A link clicked just before reaches its opener.
            if (!process->m_handedOver)
                process->waitForReadyRead(int(handOver.remainingTime()));
            // The shell alone: its opener runs on, its own parent's child once the shell is gone.
            process->kill();
            process->waitForFinished();
        }
        delete process;
    }
}
