#include <core/engine/KOVTimer.h>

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
    QTest::addColumn<int>("maxMsecs");

    QTest::newRow("zero returns at once") << 0 << 0 << 100;
    QTest::newRow("negative returns at once") << -3 << 0 << 100;
    QTest::newRow("two seconds") << 2 << 2000 << 2300;
}

void tst_KOVTimer::waitsItsSeconds()
{
    QFETCH(int, seconds);
    QFETCH(int, minMsecs);
    QFETCH(int, maxMsecs);

    KOVTimer timer(seconds);
    QSignalSpy timedOut(&timer, &KOVTimer::timerOut);
    QElapsedTimer clock;
    clock.start();
    timer.start();
    QVERIFY(timer.wait(10000));
    const qint64 elapsed = clock.elapsed();
    QVERIFY2(elapsed >= minMsecs && elapsed <= maxMsecs, qPrintable(QString::number(elapsed)));
    QCOMPARE(timedOut.count(), 0);
}

void tst_KOVTimer::abortEndsTheWaitPromptly()
{
    KOVTimer timer(30);
    timer.start();
    QTest::qWait(300);
    QVERIFY(timer.isRunning());

    QElapsedTimer clock;
    clock.start();
    timer.abort();
    QVERIFY(timer.wait(5000));
    QVERIFY2(clock.elapsed() <= 150, qPrintable(QString::number(clock.elapsed())));
}

void tst_KOVTimer::abortBeforeStartIsForgotten()
{
    KOVTimer timer(1);
    timer.abort();
    QElapsedTimer clock;
    clock.start();
    timer.start();
    QVERIFY(timer.wait(5000));
    QVERIFY2(clock.elapsed() >= 1000, qPrintable(QString::number(clock.elapsed())));
}

QTEST_GUILESS_MAIN(tst_KOVTimer)
#include "tst_KOVTimer.moc"
