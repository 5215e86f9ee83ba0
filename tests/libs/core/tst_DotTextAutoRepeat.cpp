#include <core/engine/DotTextAutoRepeat.h>

#include <QElapsedTimer>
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
    QStringList texts;
    QElapsedTimer clock;
    QList<qint64> times;
    connect(&dots, &DotTextAutoRepeat::showText, this, [&](const QString &text) {
        texts.append(text);
        times.append(clock.elapsed());
    });
    clock.start();
    dots.start();
    QTRY_VERIFY_WITH_TIMEOUT(texts.size() >= 7, 6000);

    // Abort in the middle of a pause: the run ends without waiting for the pause to finish.
    QTest::qWait(100);
    QElapsedTimer stopping;
    stopping.start();
    dots.abort();
    QVERIFY(dots.wait(5000));
    QVERIFY2(stopping.elapsed() < 200, qPrintable(QString::number(stopping.elapsed())));
    QCoreApplication::processEvents();

    QCOMPARE(texts.size(), 7);
    QCOMPARE(texts, QStringList({".", "..", "...", "....", ".....", "......", "."}));
    QVERIFY(times.first() < 300);
    for (int i = 1; i < times.size(); ++i) {
        const qint64 gap = times.at(i) - times.at(i - 1);
        QVERIFY2(gap > 400 && gap < 800, qPrintable(QString::number(gap)));
    }
}

void tst_DotTextAutoRepeat::abortBeforeStartEmitsNothing()
{
    DotTextAutoRepeat dots;
    QSignalSpy shown(&dots, &DotTextAutoRepeat::showText);
    dots.abort();
    dots.start();
    QVERIFY(dots.wait(1000));
    QCOMPARE(shown.count(), 0);
}

QTEST_GUILESS_MAIN(tst_DotTextAutoRepeat)
#include "tst_DotTextAutoRepeat.moc"
