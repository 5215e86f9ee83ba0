#include "ChildRow.h"

#include "TestBound.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>

namespace ChildRow {

namespace {

const char kVariable[] = "KOV_CHILD_ROW";
const char kPeakLine[] = "child peak resident KiB: ";
// A row that runs away ends at this much data instead of taking the machine's memory.
const rlim_t kDataLimit = rlim_t(2) * 1024 * 1024 * 1024;

void writePeak()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%s%ld\n", kPeakLine, usage.ru_maxrss);
    std::fflush(stdout);
}

} // namespace

bool isChild()
{
    static const bool child = [] {
        if (!qEnvironmentVariableIsSet(kVariable))
            return false;
        // Written when the test program ends, after the row and its clean-up.
        std::atexit(writePeak);
        // AddressSanitizer maps its shadow of the whole address space as data: no limit there.
#if !defined(KOV_ADDRESS_SANITIZER)
        const rlimit limit{kDataLimit, kDataLimit};
        setrlimit(RLIMIT_DATA, &limit);
#endif
        return true;
    }();
    return child;
}

Outcome run()
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kVariable), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QString::fromLatin1(QTest::currentTestFunction()) + QLatin1Char(':')
                 + QString::fromLatin1(QTest::currentDataTag())});

    Outcome outcome;
    const bool ended = child.waitForFinished(TestBound::remainingMs());
    if (!ended)
        child.kill();
    child.waitForFinished();
    outcome.output = QString::fromUtf8(child.readAll());
    outcome.passed = ended && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
    if (!ended)
        outcome.output += QStringLiteral("\n") + TestBound::gaveUp(QStringLiteral("the child"));
    else if (child.exitStatus() != QProcess::NormalExit)
        outcome.output += QStringLiteral("\nthe child crashed");
    const QRegularExpressionMatch peak =
        QRegularExpression(QString::fromLatin1(kPeakLine) + QStringLiteral("(\\d+)")).match(outcome.output);
    if (peak.hasMatch())
        outcome.peakKiB = peak.captured(1).toLongLong();
    return outcome;
}

} // namespace ChildRow
