#pragma once

#include <QString>
#include <QtTest>

// Runs the current row of a test function in a child process: the test program started again
// for that function and row alone. A row that could crash the process or exhaust its memory
// (a hostile body given to a parser) then ends the child, and the parent reports it as the
// row's failure instead of dying with it. The child's checks are the row's own; the parent
// checks that the child ended normally with all of them passed and that its peak resident
// memory (ru_maxrss, which counts the pages the child shared with the parent when it began)
// stayed below a bound, and writes that peak to the test output. The child's data is limited
// to 2 GiB, so that a row that runs away fails there instead of taking the machine's memory.
// Defined where the program carries AddressSanitizer (gcc names it, clang tells it as a feature).
#if defined(__SANITIZE_ADDRESS__)
#define KOV_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KOV_ADDRESS_SANITIZER 1
#endif
#endif

namespace ChildRow {

// True in the child: the row's work and checks run here.
bool isChild();

struct Outcome
{
    bool passed = false;
    qint64 peakKiB = -1;
    QString output; // the child's test output, for a failure
};

// Runs the current function and row in a child and waits for it within the test's bound
// (TestBound.h), which the child shares.
Outcome run();

} // namespace ChildRow

// At the start of a test function: in the parent, runs the current row in a child, checks it
// and returns; in the child, goes on with the row.
#define KOV_RUN_ROW_IN_CHILD(boundMiB)                                                              \
    do {                                                                                            \
        if (!ChildRow::isChild()) {                                                                 \
            const ChildRow::Outcome outcome_ = ChildRow::run();                                     \
            QVERIFY2(outcome_.passed, qPrintable(outcome_.output));                                 \
            qInfo("peak resident memory of the row: %lld KiB", outcome_.peakKiB);                   \
            QVERIFY2(outcome_.peakKiB > 0 && outcome_.peakKiB < qint64(boundMiB) * 1024,            \
                     qPrintable(QStringLiteral("peak %1 KiB").arg(outcome_.peakKiB)));              \
            return;                                                                                 \
        }                                                                                           \
    } while (false)
