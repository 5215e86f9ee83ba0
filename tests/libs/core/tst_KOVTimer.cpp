/*
 * Runs KOVTimer threads and times with QElapsedTimer how long they take to finish. A timer given
 * seconds must not end sooner, and the zero and negative rows demand no minimum wait. An abort
 * ends a wait longer than the test may run. An abort made before start must not shorten the next
 * run. KOV_WAIT_THREAD waits for the thread to end in each test.
 */
#include <core/engine/KOVTimer.h>

#include <TestBound.h>

#include <QElapsedTimer>
#include <QtTest>

class tst_KOVTimer : public QObject
{
    Q_OBJECT

private slots:
    void waitsItsSeconds_data();
    void waitsItsSeconds();
    void abortEndsTheWaitPromptly();
    void abortBeforeStartIsForgotten();
};

void tst_KOVTimer::waitsItsSeconds_data()
{
    QTest::addColumn<int>("seconds");
    QTest::addColumn<int>("minMsecs");

    QTest::newRow("zero returns at once") << 0 << 0;
    QTest::newRow("negative returns at once") << -3 << 0;
    QTest::newRow("two seconds") << 2 << 2000;
}

void tst_KOVTimer::waitsItsSeconds()
{
    QFETCH(int, seconds);
    QFETCH(int, minMsecs);

    KOVTimer timer(seconds);
    QSignalSpy timedOut(&timer, &KOVTimer::timerOut);
    QElapsedTimer clock;
    clock.start();
    timer.start();
    KOV_WAIT_THREAD(timer);
    const qint64 elapsed = clock.elapsed();
    // Never shorter; how much longer goes to the test log.
    QVERIFY2(elapsed >= minMsecs, qPrintable(QString::number(elapsed)));
    qInfo("waited %lld ms", elapsed);
    // A wait that runs its full course is expected to emit no timerOut.
    QCOMPARE(timedOut.count(), 0);
}

void tst_KOVTimer::abortEndsTheWaitPromptly()
{
    // Longer than the test may wait: only the abort can end it in time.
    KOVTimer timer(TestBound::remainingMs() / 1000 + 60);
    QSignalSpy started(&timer, &QThread::started);
    timer.start();
    KOV_TRY_COMPARE(started.count(), 1);
    // The pause lets the thread get into its wait; isRunning then shows that it has not ended by
    // itself.
    QTest::qWait(300);
    QVERIFY(timer.isRunning());

    QElapsedTimer clock;
    clock.start();
    timer.abort();
    KOV_WAIT_THREAD(timer);
    qInfo("ended %lld ms after the abort", clock.elapsed());
}

void tst_KOVTimer::abortBeforeStartIsForgotten()
{
    KOVTimer timer(1);
    timer.abort();
    QElapsedTimer clock;
    clock.start();
    timer.start();
    KOV_WAIT_THREAD(timer);
    // A full second shows that the abort made before start did not carry over into this run.
    QVERIFY2(clock.elapsed() >= 1000, qPrintable(QString::number(clock.elapsed())));
}

QTEST_GUILESS_MAIN(tst_KOVTimer)
#include "tst_KOVTimer.moc"
