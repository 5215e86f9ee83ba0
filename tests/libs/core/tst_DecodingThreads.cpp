#include <core/panels/DecodingThreads_p.h>
#include <core/panels/HtmlCharset_p.h>
#include <core/panels/HtmlEncoding_p.h>
#include <core/panels/PanelFetch_p.h>
#include <core/panels/PixelBudget_p.h>
#include <core/services/DownloadLimits.h>

#include <ChildRow.h>
#include <HttpTestServer.h>
#include <TestBound.h>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QThread>
#include <QtTest>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr int Pages = 40;

// A page of ordinary Chinese text and links of about size bytes once in codec's set, a mark
// before it where given.
QByteArray page(const char *codec, int size, const QByteArray &mark = QByteArray())
{
    const QString paragraph = QStringLiteral("<p>号码段广告：本店今日优惠，<a href=\"/buy?item=号码\">点击购买</a>。</p>\n");
    const QString text = QStringLiteral("<html><head><title>号码</title></head><body>\n")
                         + paragraph.repeated(size / (paragraph.size() * 2)) + QStringLiteral("</body></html>");
    return mark + QTextCodec::codecForName(codec)->fromUnicode(text).left(size);
}

// The gate a check waits at past the end's bound, and its word that it ran on: made before the
// character sets' registry and never destroyed, so that exit destroys the registry first.
struct HeldCheck
{
    QSemaphore gate;
    QSemaphore ranOn;
};
HeldCheck *g_heldCheck = nullptr;

// Lets the held check run on once exit has destroyed the registry, and waits for it.
void letTheHeldCheckRunOn()
{
    g_heldCheck->gate.release();
    g_heldCheck->ranOn.acquire();
}

} // namespace

// The panels' decoding threads at the application's end: the checks of pages that went stop,
// those queued are dropped, and the process ends without one running into what exit destroys.
class tst_DecodingThreads : public QObject
{
    Q_OBJECT

private slots:
    void endStopsRunningChecksAndDropsQueuedOnes();
    void applicationsEndWaitsForTheChecksItStops();
    void endWaitsItsBoundOnceHoweverOftenItComes();
    void processEndsCleanWhileChecksRun_data();
    void processEndsCleanWhileChecksRun();
    void checkPastTheEndsBoundLooksUpNoCharacterSet_data();
    void checkPastTheEndsBoundLooksUpNoCharacterSet();
};

// Two checks hold the threads until their flags are set, five wait in the queue: the end sets
// every flag, drops the five and waits for the two; a check asked for afterwards finds its flag
// set. In a child: the end is the process's.
void tst_DecodingThreads::endStopsRunningChecksAndDropsQueuedOnes()
{
    KOV_RUN_ROW_IN_CHILD(400);
    QSemaphore started;
    std::atomic_int stoppedAtTheirFlags{0};
    std::atomic_int queuedRan{0};
    std::vector<std::shared_ptr<std::atomic_bool>> flags;
    for (int running = 0; running < 2; ++running) {
        flags.push_back(std::make_shared<std::atomic_bool>(false));
        DecodingThreads::run(flags.back(), [&, flag = flags.back()] {
            started.release();
            while (!*flag)
                QThread::msleep(1);
            ++stoppedAtTheirFlags;
            return PanelBody::Checked();
        });
    }
    QVERIFY(started.tryAcquire(2, TestBound::remainingMs()));
    for (int queued = 0; queued < 5; ++queued) {
        flags.push_back(std::make_shared<std::atomic_bool>(false));
        DecodingThreads::run(flags.back(), [&] {
            ++queuedRan;
            return PanelBody::Checked();
        });
    }

    QVERIFY(DecodingThreads::end());
    QCOMPARE(stoppedAtTheirFlags.load(), 2);
    QCOMPARE(queuedRan.load(), 0);
    for (const auto &flag : flags)
        QVERIFY(*flag);

    const auto late = std::make_shared<std::atomic_bool>(false);
    QFuture<PanelBody::Checked> check = DecodingThreads::run(late, [] { return PanelBody::Checked(); });
    QVERIFY(*late);
    check.waitForFinished();
}

// A process returns from main while a check runs that no page let go: the application's end
// sets its flag and waits for it, which writes a file as it stops. Run in a child.
void tst_DecodingThreads::applicationsEndWaitsForTheChecksItStops()
{
    const char variable[] = "KOV_DECODING_END_FILE";
    if (!ChildRow::isChild()) {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString path = folder.filePath(QStringLiteral("stopped"));
        qputenv(variable, QFile::encodeName(path));
        const ChildRow::Outcome outcome = ChildRow::run();
        qunsetenv(variable);
        QVERIFY2(outcome.passed, qPrintable(outcome.output));
        QFile stopped(path);
        QVERIFY(stopped.open(QIODevice::ReadOnly));
        QCOMPARE(stopped.readAll(), QByteArray("stopped at its flag"));
        return;
    }
    const QString path = QFile::decodeName(qgetenv(variable));
    QSemaphore started;
    const auto flag = std::make_shared<std::atomic_bool>(false);
    DecodingThreads::run(flag, [&started, flag, path] {
        started.release();
        while (!*flag)
            QThread::msleep(1);
        QFile stopped(path);
        if (stopped.open(QIODevice::WriteOnly))
            stopped.write("stopped at its flag");
        return PanelBody::Checked();
    });
    QVERIFY(started.tryAcquire(1, TestBound::remainingMs()));
}

// The end comes twice in a client that quits (aboutToQuit, then the application's destruction):
// a check that does not stop at its flag is waited for EndWaitMs in all, not at each. The check
// is held on a gate the test opens only after both. In a child: the end is the process's.
void tst_DecodingThreads::endWaitsItsBoundOnceHoweverOftenItComes()
{
    KOV_RUN_ROW_IN_CHILD(400);
    QSemaphore started;
    QSemaphore gate;
    QFuture<PanelBody::Checked> check =
        DecodingThreads::run(std::make_shared<std::atomic_bool>(false), [&started, &gate] {
            started.release();
            gate.acquire();
            return PanelBody::Checked();
        });
    QVERIFY(started.tryAcquire(1, TestBound::remainingMs()));

    QElapsedTimer waited;
    waited.start();
    QVERIFY(!DecodingThreads::end());
    QVERIFY(!DecodingThreads::end());
    const qint64 both = waited.elapsed();
    gate.release();
    check.waitForFinished();
    QVERIFY2(both < 2 * DecodingThreads::EndWaitMs, qPrintable(QStringLiteral("%1 ms").arg(both)));
}

void tst_DecodingThreads::processEndsCleanWhileChecksRun_data()
{
    QTest::addColumn<int>("dropAfter");
    // Each run lets its fetches go once another of their bodies has come, every other count
    // from 11 to 39 of the 40: checks queued, running and bodies still coming.
    for (int run = 0; run < 15; ++run)
        QTest::newRow(qPrintable(QStringLiteral("run %1").arg(run + 1))) << 11 + 2 * run;
}

// A process whose panels check 40 pages of 1.5 to 2.6 MB (GBK typed with its set, UTF-16 with
// its mark) lets their fetches go as a closing window's panels do, and returns from main: it
// ends with status 0 (a check running on into exit's destruction of the codecs and image
// readers crashed it).
void tst_DecodingThreads::processEndsCleanWhileChecksRun()
{
    KOV_RUN_ROW_IN_CHILD(1800);
    QFETCH(int, dropAfter);
    const int smallest = 1500 * 1000;
    const QByteArray gbk = page("GBK", 2600 * 1000);
    const QByteArray utf16 = page("UTF-16LE", 2600 * 1000, "\xFF\xFE");
    HttpTestServer server;
    for (int at = 0; at < Pages; ++at) {
        const int size = (smallest + (gbk.size() - smallest) * at / (Pages - 1)) & ~1;
        const QString path = QStringLiteral("/page%1.html").arg(at);
        if (at % 2 == 0)
            server.serve(path, gbk.left(size), "text/html; charset=gbk");
        else
            server.serve(path, utf16.left(size), "text/html");
    }

    QNetworkAccessManager network;
    const auto budget = std::make_shared<PixelBudget>();
    std::vector<std::shared_ptr<PanelFetch>> fetches;
    int arrived = 0;
    for (int at = 0; at < Pages; ++at) {
        QNetworkReply *reply = network.get(QNetworkRequest(QUrl(server.url(QStringLiteral("/page%1.html").arg(at)))));
        fetches.push_back(PanelFetch::start(reply, DownloadLimits::webFileCap(), budget));
        connect(reply, &QNetworkReply::finished, &network, [&arrived] { ++arrived; });
    }
    KOV_TRY_VERIFY(arrived >= dropAfter);
    fetches.clear();
}

void tst_DecodingThreads::checkPastTheEndsBoundLooksUpNoCharacterSet_data()
{
    // Whether the check decodes the page, or only looks for the set it declares (the pre-scan,
    // whose looks at the flag come before its lookup).
    QTest::addColumn<bool>("decodes");
    QTest::newRow("decoding the page") << true;
    QTest::newRow("looking for the set it declares") << false;
}

// A check held just before it decodes a page, or looks for the set it declares, past the end's
// bound, runs on once exit has destroyed the character sets' registry: it finds its flag set and
// looks up no set (in a sanitizer's build, which ./test.sh runs this in, a use of the destroyed
// registry is reported and ends the child with a failure). In a child: the end and the exit are
// the process's.
void tst_DecodingThreads::checkPastTheEndsBoundLooksUpNoCharacterSet()
{
    KOV_RUN_ROW_IN_CHILD(400);
    QFETCH(bool, decodes);
    g_heldCheck = new HeldCheck;
    QCOMPARE(std::atexit(letTheHeldCheckRunOn), 0);
    // The registry is made after the hook: exit destroys it before the hook runs.
    QVERIFY(HtmlCharset::forLabel("gbk").isValid());
    QSemaphore started;
    const auto flag = std::make_shared<std::atomic_bool>(false);
    DecodingThreads::run(flag, [&started, flag, decodes] {
        started.release();
        g_heldCheck->gate.acquire();
        const QByteArray page = "<meta charset=big5><p>x";
        if (decodes)
            HtmlEncoding::read(page, "gbk", *flag);
        else
            HtmlEncoding::declared(page, *flag);
        g_heldCheck->ranOn.release();
        return PanelBody::Checked();
    });
    QVERIFY(started.tryAcquire(1, TestBound::remainingMs()));
}

QTEST_GUILESS_MAIN(tst_DecodingThreads)
#include "tst_DecodingThreads.moc"
