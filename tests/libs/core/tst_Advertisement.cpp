/*
 * Tests the advertisement thread against text and banner ads stored in the test database. A
 * subclass replaces the pause with a recorder that aborts after a set count, so rotation order and
 * pause lengths are checked without waiting. Each test starts from an empty text list and an empty
 * banner. One test runs the real pause and measures the gap between two texts. It then checks that
 * aborting ends the run with no further text.
 */
#include <core/services/Advertisement.h>

#include "DbTestFixture.h"

#include <TestBound.h>

#include <QElapsedTimer>
#include <QMutex>
#include <QtTest>

namespace {

// An advertisement thread on a fake clock: each pause is recorded and returns at once, and
// the thread is stopped after a given number of pauses.
class FakeClockAdvertisement : public Advertisement
{
public:
    explicit FakeClockAdvertisement(int pausesBeforeStop)
        : m_pausesBeforeStop(pausesBeforeStop)
    {
    }

    QList<int> pauses;

protected:
    // This runs in the thread; the test reads pauses only after the thread has ended.
    void pause(int msecs) override
    {
        pauses.append(msecs);
        // Aborting at the count, for example on the fifth of five, ends the run; the test then
        // expects exactly that many pauses.
        if (pauses.size() >= m_pausesBeforeStop)
            abort();
    }

private:
    int m_pausesBeforeStop;
};

using Ads = QMap<QString, QString>;
using Shown = QList<QPair<QString, QString>>;

} // namespace

class tst_Advertisement : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void rotatesInOrderOfLinks_data();
    void rotatesInOrderOfLinks();
    void abortBeforeStartSetsOnlyTheBanner();
    void realPauseIsThreeSecondsAndAbortEndsIt();

private:
    DbTestFixture m_db;
};

void tst_Advertisement::initTestCase()
{
    QVERIFY(m_db.isOpen());
}

void tst_Advertisement::init()
{
    // Cleared before each row so that the ads of an earlier row do not carry over.
    QVERIFY(KOVDataBase::updateTextAd({}));
    QVERIFY(KOVDataBase::updateBannerAd(QString()));
}

void tst_Advertisement::rotatesInOrderOfLinks_data()
{
    QTest::addColumn<Ads>("ads");
    QTest::addColumn<int>("pauses");
    QTest::addColumn<Shown>("shown");

    const QString a = QStringLiteral("http://ads.example/a");
    const QString b = QStringLiteral("http://ads.example/b");
    const QString c = QStringLiteral("http://ads.example/c");
    // QMap orders by link, so a, b and c are shown in that order whatever the listing. Five pauses
    // give a, b, c, a, b, with one text before each pause.
    QTest::newRow("links b, a, c")
        << Ads{{b, QStringLiteral("乙")}, {a, QStringLiteral("甲")},
                                  {c, QStringLiteral("丙")}}
        << 5
        << Shown{{QStringLiteral("甲"), a}, {QStringLiteral("乙"), b}, {QStringLiteral("丙"), c},
                 {QStringLiteral("甲"), a}, {QStringLiteral("乙"), b}};
    QTest::newRow("one advertisement repeats")
        << Ads{{a, QStringLiteral("甲")}} << 3
        << Shown{{QStringLiteral("甲"), a}, {QStringLiteral("甲"), a}, {QStringLiteral("甲"), a}};
    // With no texts the thread still pauses, at the usual length.
    QTest::newRow("none: only the pauses") << Ads{} << 3 << Shown{};
}

void tst_Advertisement::rotatesInOrderOfLinks()
{
    QFETCH(Ads, ads);
    QFETCH(int, pauses);
    QFETCH(Shown, shown);

    QVERIFY(KOVDataBase::updateTextAd(ads));
    QVERIFY(KOVDataBase::updateBannerAd(QStringLiteral("http://ads.example/banner.html")));
    FakeClockAdvertisement ad(pauses);
    QSignalSpy banner(&ad, &Advertisement::bannerAdSet);
    QSignalSpy updated(&ad, &Advertisement::adUpdated);
    ad.start();
    KOV_WAIT_THREAD(ad);

    QCOMPARE(banner.count(), 1);
    QCOMPARE(banner.at(0).at(0).toString(), QStringLiteral("http://ads.example/banner.html"));
    Shown got;
    for (const QList<QVariant> &signal : qAsConst(updated))
        got.append({signal.at(0).toString(), signal.at(1).toString()});
    QCOMPARE(got, shown);
    // QVector(pauses, 3000) holds that many entries of 3000 ms each, for example five for the
    // first row.
    QCOMPARE(ad.pauses, QVector<int>(pauses, 3000).toList());
}

void tst_Advertisement::abortBeforeStartSetsOnlyTheBanner()
{
    QVERIFY(KOVDataBase::updateTextAd({{QStringLiteral("http://ads.example/a"), QStringLiteral("甲")}}));
    Advertisement ad;
    QSignalSpy banner(&ad, &Advertisement::bannerAdSet);
    QSignalSpy updated(&ad, &Advertisement::adUpdated);
    // The abort comes before start: the run still sends the banner once, empty since init cleared
    // it, and sends no text.
    ad.abort();
    ad.start();
    KOV_WAIT_THREAD(ad);
    QCOMPARE(banner.count(), 1);
    QCOMPARE(banner.at(0).at(0).toString(), QString());
    QCOMPARE(updated.count(), 0);
}

void tst_Advertisement::realPauseIsThreeSecondsAndAbortEndsIt()
{
    QVERIFY(KOVDataBase::updateTextAd({{QStringLiteral("http://ads.example/a"), QStringLiteral("甲")}}));
    Advertisement ad;
    QElapsedTimer clock;
    // The direct connection runs the slot in the ad thread while the test thread reads times,
    // hence the mutex.
    QMutex mutex;
    QList<qint64> times;
    // Taken in the thread as it sends: how late a loaded receiver gets them does not count.
    connect(
        &ad, &Advertisement::adUpdated, this,
        [&] {
            const QMutexLocker lock(&mutex);
            times.append(clock.elapsed());
        },
        Qt::DirectConnection);
    const auto shown = [&] {
        const QMutexLocker lock(&mutex);
        return times.size();
    };
    clock.start();
    ad.start();
    KOV_TRY_COMPARE(shown(), 2);
    // Never sooner than the pause; how much later goes to the test log.
    const qint64 gap = times.at(1) - times.at(0);
    // 2950 allows 50 ms of slack below the 3000 ms pause.
    QVERIFY2(gap >= 2950, qPrintable(QString::number(gap)));
    qInfo("gap %lld ms", gap);

    // Abort in the pause after the second text: the owner's wait ends, and no text comes after.
    QElapsedTimer stopping;
    stopping.start();
    ad.abort();
    KOV_WAIT_THREAD(ad);
    qInfo("the run ended %lld ms after the abort", stopping.elapsed());
    // Delivers anything queued before the count is read again.
    QCoreApplication::processEvents();
    QCOMPARE(shown(), 2);
}

QTEST_GUILESS_MAIN(tst_Advertisement)
#include "tst_Advertisement.moc"
