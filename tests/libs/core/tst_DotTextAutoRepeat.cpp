#include <core/engine/DotTextAutoRepeat.h>

#include <TestBound.h>

#include <QElapsedTimer>
#include <QMutex>
#include <QtTest>

class tst_DotTextAutoRepeat : public QObject
{
    Q_OBJECT

private slots:
    void dotsGrowToSixThenStartAgain();
    void abortBeforeStartEmitsNothing();
};

void tst_DotTextAutoRepeat::dotsGrowToSixThenStartAgain()
{
    DotTextAutoRepeat dots;
    QMutex mutex;
    QStringList texts;
    QElapsedTimer clock;
    QList<qint64> times;
    // Taken in the thread as it sends: how late a loaded receiver gets them does not count.
    connect(
        &dots, &DotTextAutoRepeat::showText, this,
        [&](const QString &text) {
            const QMutexLocker lock(&mutex);
            texts.append(text);
            times.append(clock.elapsed());
        },
        Qt::DirectConnection);
    const auto shown = [&] {
        const QMutexLocker lock(&mutex);
        return texts.size();
    };
    clock.start();
    dots.start();
    KOV_TRY_VERIFY(shown() >= 7);

    // Abort in the middle of a pause: the run ends, and no text comes after.
    QTest::qWait(100);
    QElapsedTimer stopping;
    stopping.start();
    dots.abort();
    KOV_WAIT_THREAD(dots);
    qInfo("the run ended %lld ms after the abort", stopping.elapsed());
    const int count = shown();
    QCoreApplication::processEvents();
    QCOMPARE(shown(), count);

    const QStringList cycle = {".", "..", "...", "....", ".....", "......"};
    for (int i = 0; i < texts.size(); ++i)
        QCOMPARE(texts.at(i), cycle.at(i % cycle.size()));
    qInfo("the first text came after %lld ms", times.first());
    // Never sooner than the interval apart; how much later goes to the test log.
    for (int i = 1; i < times.size(); ++i) {
        const qint64 gap = times.at(i) - times.at(i - 1);
        QVERIFY2(gap > 400, qPrintable(QString::number(gap)));
        qInfo("gap %lld ms", gap);
    }
}

void tst_DotTextAutoRepeat::abortBeforeStartEmitsNothing()
{
    DotTextAutoRepeat dots;
    QSignalSpy shown(&dots, &DotTextAutoRepeat::showText);
    dots.abort();
    dots.start();
    KOV_WAIT_THREAD(dots);
    QCOMPARE(shown.count(), 0);
}

QTEST_GUILESS_MAIN(tst_DotTextAutoRepeat)
#include "tst_DotTextAutoRepeat.moc"
