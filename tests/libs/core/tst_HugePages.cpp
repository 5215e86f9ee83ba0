/*
 * Checks what a program sees after HugePages::restartWithHugePages. It must keep the environment
 * its parent gave it and keep its name, and a large touched block must lie in transparent huge
 * pages unless the user's GLIBC_TUNABLES turn them off. The test starts its own executable with
 * --report and a chosen GLIBC_TUNABLES value. That child restarts through HugePages, then prints
 * four lines from getenv, /proc/self/comm and /proc/self/smaps_rollup, and the parent compares
 * them line by line. The test is skipped when the kernel's huge-page mode is "never".
 */
#include <core/engine/HugePages.h>

#include <TestBound.h>

#include <QProcess>
#include <QtTest>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Run as "<test program> --report": restarts as the client does, then prints what a started
// program sees and how much of a large touched block lies in huge pages.
constexpr char kReport[] = "--report";
// 64 << 20 bytes, i.e. 64 MiB.
constexpr size_t kBlockBytes = size_t(64) << 20;

// Returns the AnonHugePages total in kB, or -1 if the file can't be opened or has no such line.
long anonymousHugePagesKb()
{
    FILE *file = std::fopen("/proc/self/smaps_rollup", "r");
    if (!file)
        return -1;
    char line[256];
    long kb = -1;
    while (std::fgets(line, sizeof line, file)) {
        // A line with another label fails the literal match, so sscanf returns 0 and leaves kb
        // unchanged.
        if (std::sscanf(line, "AnonHugePages: %ld kB", &kb) == 1)
            break;
    }
    std::fclose(file);
    return kb;
}

int report()
{
    char *block = static_cast<char *>(std::malloc(kBlockBytes));
    // Writing every byte makes the kernel actually back the block; memory that is only allocated
    // would show no huge pages.
    std::memset(block, 1, kBlockBytes);
    // The block must stay, though nothing reads it.
    asm volatile("" : : "r"(block) : "memory");
    const char *tunables = std::getenv("GLIBC_TUNABLES");
    char name[64] = {};
    if (FILE *comm = std::fopen("/proc/self/comm", "r")) {
        // comm ends with a newline, which stays in name and becomes the end of the last printed
        // line.
        if (!std::fgets(name, sizeof name, comm))
            name[0] = '\0';
        std::fclose(comm);
    }
    std::printf("tunables=%s\nearlier=%s\nhuge=%ld\nname=%s", tunables ? tunables : "<none>",
                std::getenv("KOV_EARLIER_GLIBC_TUNABLES") ? "set" : "<none>",
                anonymousHugePagesKb(), name);
    std::free(block);
    return 0;
}

// Returns the bracketed, selected mode, e.g. "always [madvise] never" gives "madvise"; an
// unreadable file counts as "never".
QString hugePageMode()
{
    QFile file(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("never");
    const QString line = QString::fromLatin1(file.readAll());
    const int open = line.indexOf(QLatin1Char('['));
    return line.mid(open + 1, line.indexOf(QLatin1Char(']')) - open - 1);
}

} // namespace

class tst_HugePages : public QObject
{
    Q_OBJECT

private slots:
    void restartedProgramHasItsOwnEnvironmentAndHugePages_data();
    void restartedProgramHasItsOwnEnvironmentAndHugePages();
};

void tst_HugePages::restartedProgramHasItsOwnEnvironmentAndHugePages_data()
{
    QTest::addColumn<QString>("tunables");
    QTest::addColumn<bool>("hugeWhenAdvised");

    QTest::newRow("no tunables") << QString() << true;
    QTest::newRow("other tunables") << QStringLiteral("glibc.malloc.tcache_count=7") << true;
    QTest::newRow("huge pages turned off by the user")
        << QStringLiteral("glibc.malloc.hugetlb=0") << false;
}

void tst_HugePages::restartedProgramHasItsOwnEnvironmentAndHugePages()
{
    QFETCH(QString, tunables);
    QFETCH(bool, hugeWhenAdvised);
    const QString mode = hugePageMode();
    if (mode == QLatin1String("never"))
        QSKIP("This system has no transparent huge pages.");

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Removed first, so the child sees only this row's value, or no GLIBC_TUNABLES at all.
    environment.remove(QStringLiteral("GLIBC_TUNABLES"));
    if (!tunables.isEmpty())
        environment.insert(QStringLiteral("GLIBC_TUNABLES"), tunables);
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kReport)});
    QVERIFY(TestBound::waitForProcess(program, QStringLiteral("the report")));
    QCOMPARE(program.exitCode(), 0);
    const QStringList lines =
        QString::fromLatin1(program.readAllStandardOutput()).split(QLatin1Char('\n'));

    // Programs started from the client see the environment the client was started with.
    QCOMPARE(lines.value(0),
             QStringLiteral("tunables=") + (tunables.isEmpty() ? QStringLiteral("<none>") : tunables));
    // The restart must not leave KOV_EARLIER_GLIBC_TUNABLES in the environment of the program it
    // starts.
    QCOMPARE(lines.value(1), QStringLiteral("earlier=<none>"));
    // The process keeps its program's name (the kernel keeps 15 characters of it).
    QCOMPARE(lines.value(3),
             QStringLiteral("name=") + QFileInfo(QCoreApplication::applicationFilePath()).fileName().left(15));
    // mid(5) skips "huge="; toLong gives 0 if the rest is not a number, so a failed read can't
    // pass the hugeKb > 0 check.
    const long hugeKb = lines.value(2).mid(5).toLong();
    // Under "always" every large block may get huge pages; under "madvise" only asked ones do.
    if (hugeWhenAdvised)
        QVERIFY2(hugeKb > 0, qPrintable(lines.value(2)));
    else if (mode == QLatin1String("madvise"))
        QCOMPARE(hugeKb, 0L);
}

int main(int argc, char *argv[])
{
    // Checked before any QCoreApplication exists: a child started with --report restarts through
    // HugePages and prints its report instead of running the tests.
    if (argc > 1 && std::strcmp(argv[1], kReport) == 0) {
        HugePages::restartWithHugePages(argv);
        return report();
    }
    QCoreApplication application(argc, argv);
    tst_HugePages test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_HugePages.moc"
