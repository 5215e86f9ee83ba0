/*
 * Tests HttpDownload against a local HttpTestServer. A download must either store the whole body
 * under the last path segment of the URL in the given folder, or fail and leave that folder
 * exactly as it was. Before each test function and row, init makes a fresh server and temporary
 * folder. Each test then sets up the server's routes and calls downloadFile, which returns its
 * result directly. The checks cover the return code, the files in the folder, the server's request
 * log and signals such as aboutToStore. Other tests run the download in a worker thread, abort it
 * from a timer or another thread, or limit the process's file size so that the disk acts as full.
 */
#include <core/services/HttpDownload.h>

#include <FileSizeLimit.h>
#include <HostileBodies.h>
#include <HttpTestServer.h>
#include <TestBound.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest>

namespace {

// Size cap in bytes passed to setSizeCap in the cap and failure tests: 64 × 1024 = 65536, so the
// "one byte over" row serves 65537 bytes.
const int kCap = 64 * 1024;

} // namespace

class tst_HttpDownload : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test function and every data row, so each row starts with a new server and
    // a new empty temporary folder.
    void init();

    void storesBody_data();
    void storesBody();
    void replacesEarlierFile();
    void bodyUpToTheCapIsStored_data();
    void bodyUpToTheCapIsStored();
    void labelledPlainBodyIsStored_data();
    void labelledPlainBodyIsStored();
    void failureKeepsEarlierFile_data();
    void failureKeepsEarlierFile();
    void failureWithoutEarlierFileLeavesNothing();
    void aBodyCutByAFullDiskFailsAndKeepsTheEarlierFile_data();
    void aBodyCutByAFullDiskFailsAndKeepsTheEarlierFile();
    void unwritableTargetSendsNoRequest_data();
    void unwritableTargetSendsNoRequest();
    void keepsThreadEventsFlowing();
    void worksInWorkerThread();
    void abortFromAnotherThreadEndsTheDownload_data();
    void abortFromAnotherThreadEndsTheDownload();
    void progressSlotTakesTheTransferProgress();

private:
    static QByteArray readFile(const QString &path);
    static void writeFile(const QString &path, const QByteArray &content);

    // Both are replaced in init, which destroys the previous row's server and removes its folder.
    std::unique_ptr<HttpTestServer> m_server;
    std::unique_ptr<QTemporaryDir> m_dir;
};

// A file that can't be opened reads as an empty array, so a missing file compares equal to empty
// content.
QByteArray tst_HttpDownload::readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates or truncates the file; the QFile closes it when it leaves scope, so the content is on
// disk once this returns.
void tst_HttpDownload::writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

void tst_HttpDownload::init()
{
    m_server = std::make_unique<HttpTestServer>();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// All rows serve the same route. The last row shows that the query, even with slashes in it, does
// not decide the stored name, which stays splash.jpg.
void tst_HttpDownload::storesBody_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("trailingSlash");

    QTest::newRow("folder without slash") << "/pic/splash.jpg" << false;
    QTest::newRow("folder with slash") << "/pic/splash.jpg" << true;
    QTest::newRow("query is not part of the name") << "/pic/splash.jpg?v=3&next=/x/y.png" << false;
}

void tst_HttpDownload::storesBody()
{
    QFETCH(QString, path);
    QFETCH(bool, trailingSlash);

    // Binary, with NUL bytes, and large enough to arrive in several pieces.
    QByteArray body;
    // i % 251 gives byte values 0 to 250, so every 251st byte is NUL, e.g. at indexes 0, 251 and
    // 502.
    for (int i = 0; i < 300000; ++i)
        body.append(char(i % 251));
    m_server->serve(QStringLiteral("/pic/splash.jpg"), body, "image/jpeg");

    HttpDownload download;
    // With trailingSlash the folder is passed as "<dir>/"; both forms must put the file directly
    // in the temporary folder.
    const QString folder = m_dir->path() + (trailingSlash ? QStringLiteral("/") : QString());
    QCOMPARE(download.downloadFile(m_server->url(path), folder), int(HttpDownload::Stored));
    // Hidden files are listed too, so a leftover temporary or partial file next to splash.jpg
    // would fail this comparison.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("splash.jpg")});
    QCOMPARE(readFile(m_dir->filePath(QStringLiteral("splash.jpg"))), body);
    // Exactly one request, and the server saw the path with its query as given.
    QCOMPARE(m_server->requests(), QStringList{path});
}

void tst_HttpDownload::replacesEarlierFile()
{
    // The earlier content is longer than the new body: if the old bytes were overwritten in place
    // without truncation, leftovers would remain and the "new" comparison would fail.
    writeFile(m_dir->filePath(QStringLiteral("page.html")), "old and longer content");
    m_server->serve(QStringLiteral("/page.html"), "new");

    // Told once the whole body came, while the earlier file is still there: what belongs to it
    // goes first.
    HttpDownload download;
    QByteArrayList seen;
    connect(&download, &HttpDownload::aboutToStore, this,
            [&] { seen << readFile(m_dir->filePath(QStringLiteral("page.html"))); });
    QCOMPARE(download.downloadFile(m_server->url(QStringLiteral("/page.html")), m_dir->path()),
             int(HttpDownload::Stored));
    QCOMPARE(readFile(m_dir->filePath(QStringLiteral("page.html"))), QByteArray("new"));
    // Exactly one entry: aboutToStore fired once, and it fired while the old content was still in
    // place.
    QCOMPARE(seen, QByteArrayList{"old and longer content"});
}

void tst_HttpDownload::bodyUpToTheCapIsStored_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("stored");
    // At the cap the file is stored; one byte over fails and must leave no file, not even a
    // truncated one.
    QTest::newRow("at the cap") << kCap << true;
    QTest::newRow("one byte over") << kCap + 1 << false;
}

void tst_HttpDownload::bodyUpToTheCapIsStored()
{
    QFETCH(int, size);
    QFETCH(bool, stored);
    m_server->serve(QStringLiteral("/splash.jpg"), QByteArray(size, 'x'), "image/jpeg");

    HttpDownload download;
    download.setSizeCap(kCap);
    QCOMPARE(download.downloadFile(m_server->url(QStringLiteral("/splash.jpg")), m_dir->path()),
             int(stored ? HttpDownload::Stored : HttpDownload::Failed));
    // QFileInfo gives size 0 for a file that doesn't exist; the entry count below tells a missing
    // file apart from an empty one.
    QCOMPARE(QFileInfo(m_dir->filePath(QStringLiteral("splash.jpg"))).size(), stored ? qint64(size) : 0);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden).size(), stored ? 1 : 0);
}

void tst_HttpDownload::labelledPlainBodyIsStored_data()
{
    // The rows come from HostileBodies. Each gives a "label" that is passed to serveEncoded with a
    // body that is not encoded, and the download must store that body byte for byte.
    HostileBodies::addPlainLabelRows();
}

void tst_HttpDownload::labelledPlainBodyIsStored()
{
    QFETCH(QByteArray, label);

    m_server->serveEncoded(QStringLiteral("/splash.jpg"), label, "plain body", "image/jpeg");
    HttpDownload download;
    QCOMPARE(download.downloadFile(m_server->url(QStringLiteral("/splash.jpg")), m_dir->path()),
             int(HttpDownload::Stored));
    QCOMPARE(readFile(m_dir->filePath(QStringLiteral("splash.jpg"))), QByteArray("plain body"));
}

// Each kind selects how the server, or the missing server, misbehaves in the test below; every row
// must end in Failed.
void tst_HttpDownload::failureKeepsEarlierFile_data()
{
    QTest::addColumn<QString>("kind");

    QTest::newRow("404") << "404";
    QTest::newRow("500") << "500";
    QTest::newRow("redirect") << "302";
    QTest::newRow("refused connection") << "refused";
    QTest::newRow("stall without answer") << "stall";
    QTest::newRow("stall inside the body") << "stallBody";
    QTest::newRow("declared length over the cap") << "overCap";
    QTest::newRow("endless body") << "endless";
    QTest::newRow("trickled body past the deadline") << "trickled";
    // Sent so although the download asked for the body as it is.
    QTest::newRow("body in gzip") << "gzip";
    QTest::newRow("body in deflate") << "deflate";
}

void tst_HttpDownload::failureKeepsEarlierFile()
{
    QFETCH(QString, kind);

    const QString path = QStringLiteral("/img/logo.png");
    // Only the refused row replaces this URL; every other row uses this server with the route set
    // up below.
    QString url = m_server->url(path);
    if (kind == QLatin1String("404"))
        m_server->serveStatus(path, 404, "<html>Not Found</html>");
    else if (kind == QLatin1String("500"))
        m_server->serveStatus(path, 500, "<html>Error</html>");
    else if (kind == QLatin1String("302"))
        m_server->serveStatus(path, 302, "moved", {"Location: /img/other.png"});
    else if (kind == QLatin1String("refused"))
        url = HttpTestServer::refusedUrl(path);
    else if (kind == QLatin1String("stall"))
        m_server->serveStall(path);
    else if (kind == QLatin1String("stallBody"))
        m_server->serveStall(path, "partial body");
    else if (kind == QLatin1String("overCap"))
        m_server->serve(path, QByteArray(kCap + 1, 'x'));
    else if (kind == QLatin1String("gzip") || kind == QLatin1String("deflate"))
        m_server->serveEncoded(path, kind.toLatin1(), HostileBodies::encoded("new copy", kind.toLatin1()));
    else
        m_server->serveEndless(path, kind == QLatin1String("trickled") ? 50 : 0);
    // Served in every row so that the 302 row's Location points to a real file: the download must
    // fail rather than store what the redirect leads to.
    m_server->serve(QStringLiteral("/img/other.png"), "redirect target");

    const QString target = m_dir->filePath(QStringLiteral("logo.png"));
    // Written before the download; it must come back unchanged in every row.
    writeFile(target, "earlier copy");

    HttpDownload download;
    // The 300 ms transfer timeout ends the stall rows, and the 64 KiB cap ends the over-cap and
    // endless rows; the 1500 ms deadline is for the trickled row.
    download.setTransferTimeout(300);
    download.setSizeCap(kCap);
    download.setDeadline(1500);
    // On failure nothing may reach the storing step, so aboutToStore must not fire at all.
    QSignalSpy toStore(&download, &HttpDownload::aboutToStore);
    QCOMPARE(download.downloadFile(url, m_dir->path()), int(HttpDownload::Failed));
    QCOMPARE(toStore.count(), 0);
    QCOMPARE(readFile(target), QByteArray("earlier copy"));
    // logo.png is the only entry, so no partial or temporary file was left next to it.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("logo.png")});
}

void tst_HttpDownload::failureWithoutEarlierFileLeavesNothing()
{
    m_server->serveStatus(QStringLiteral("/missing.png"), 404, "<html>Not Found</html>");

    HttpDownload download;
    QCOMPARE(download.downloadFile(m_server->url(QStringLiteral("/missing.png")), m_dir->path()),
             int(HttpDownload::Failed));
    // With no earlier file, a failed download leaves the folder empty, hidden files included.
    QVERIFY(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

void tst_HttpDownload::aBodyCutByAFullDiskFailsAndKeepsTheEarlierFile_data()
{
    QTest::addColumn<int>("size");
    QTest::newRow("a small body") << 1000;
    QTest::newRow("a body of several pieces") << 300000;
}

// The body's last bytes are written out only as it is stored: a disk that fills then leaves it
// cut, which must neither be reported as stored nor take the earlier file's place.
void tst_HttpDownload::aBodyCutByAFullDiskFailsAndKeepsTheEarlierFile()
{
    // The 1000-byte row fits in one piece; the 300000-byte row arrives in several.
    QFETCH(int, size);
    m_server->serve(QStringLiteral("/img/logo.png"), QByteArray(size, 'x'), "image/png");
    const QString target = m_dir->filePath(QStringLiteral("logo.png"));
    writeFile(target, "earlier copy");

    HttpDownload download;
    int result;
    {
        // Within this block the process may write at most size - 1 bytes to a file, e.g. 999 in
        // the small row, so the last byte can't be written; the limit ends when full is destroyed,
        // before the checks.
        const FileSizeLimit full(rlim_t(size - 1));
        // Stops the test if the limit could not be set, instead of passing without a full disk.
        QVERIFY(full.isActive());
        result = download.downloadFile(m_server->url(QStringLiteral("/img/logo.png")), m_dir->path());
    }
    QCOMPARE(result, int(HttpDownload::Failed));
    QCOMPARE(readFile(target), QByteArray("earlier copy"));
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("logo.png")});
}

// Each row makes a target that can't be written as a file: a path with no last name, a ".." last
// segment, a folder that doesn't exist, or a name already used by the "sub" folder created below.
void tst_HttpDownload::unwritableTargetSendsNoRequest_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("subFolder");

    QTest::newRow("path ends in a slash") << "/pages/" << "";
    QTest::newRow("dot dot segment") << "/pages/.." << "";
    QTest::newRow("missing folder") << "/page.html" << "missing";
    QTest::newRow("folder of that name") << "/sub" << "";
}

void tst_HttpDownload::unwritableTargetSendsNoRequest()
{
    QFETCH(QString, path);
    QFETCH(QString, subFolder);

    // Made in every row; only the "folder of that name" row relies on it.
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("sub")));
    m_server->serve(path, "body");
    const QString folder = subFolder.isEmpty() ? m_dir->path() : m_dir->filePath(subFolder);

    HttpDownload download;
    // The download logs a debug line matching this pattern; ignoreMessage keeps that line out of
    // the output, and QtTest fails the row if the line never comes.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("不能保存文件 .*\\.$")));
    QCOMPARE(download.downloadFile(m_server->url(path), folder), int(HttpDownload::CannotWrite));
    // The target is rejected before any traffic: the server recorded no request.
    QVERIFY(m_server->requests().isEmpty());
    QVERIFY(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// A timer of the waiting thread runs while the download waits: here it ends the download, which
// the stalled server never would within the test's bound.
void tst_HttpDownload::keepsThreadEventsFlowing()
{
    m_server->serveStall(QStringLiteral("/slow.png"));
    HttpDownload download;
    // Both limits lie beyond the test's time bound, so only the timer's abort can end the stalled
    // download in time.
    download.setTransferTimeout(TestBound::pastTheBoundMs());
    download.setDeadline(TestBound::pastTheBoundMs());
    bool timerRan = false;
    // The 50 ms single shot belongs to this thread's event loop and can fire only if downloadFile
    // processes events while it waits.
    QTimer::singleShot(50, this, [&] {
        timerRan = true;
        download.abort();
    });
    download.downloadFile(m_server->url(QStringLiteral("/slow.png")), m_dir->path());
    // The return value isn't checked; this test is only about the timer having run during the
    // wait.
    QVERIFY(timerRan);
}

void tst_HttpDownload::worksInWorkerThread()
{
    m_server->serve(QStringLiteral("/splash.jpg"), "picture");
    const QString url = m_server->url(QStringLiteral("/splash.jpg"));
    const QString folder = m_dir->path();
    int result = 1;

    // The HttpDownload is made inside the thread's function, so it lives in a QThread that runs no
    // event loop of its own outside downloadFile.
    std::unique_ptr<QThread> thread(QThread::create([&] {
        HttpDownload download;
        result = download.downloadFile(url, folder);
    }));
    thread->start();
    KOV_WAIT_THREAD(*thread);
    QCOMPARE(result, int(HttpDownload::Stored));
    QCOMPARE(readFile(m_dir->filePath(QStringLiteral("splash.jpg"))), QByteArray("picture"));
}

void tst_HttpDownload::abortFromAnotherThreadEndsTheDownload_data()
{
    QTest::addColumn<QByteArray>("sentBody");
    QTest::newRow("host never answers") << QByteArray();
    QTest::newRow("body stops") << QByteArray("part");
}

void tst_HttpDownload::abortFromAnotherThreadEndsTheDownload()
{
    QFETCH(QByteArray, sentBody);
    m_server->serveStall(QStringLiteral("/splash.jpg"), sentBody);
    const QString url = m_server->url(QStringLiteral("/splash.jpg"));
    const QString folder = m_dir->path();
    // The worker sets this once the object exists and clears it before the object is destroyed;
    // being atomic, it can be read from the main thread without a lock.
    std::atomic<HttpDownload *> running{nullptr};
    int results[2] = {1, 1};

    std::unique_ptr<QThread> thread(QThread::create([&] {
        HttpDownload download;
        // Neither the stall's time-out nor the deadline comes while the test runs: only the
        // abort can end the transfer before the thread's wait gives up.
        download.setTransferTimeout(TestBound::pastTheBoundMs());
        download.setDeadline(TestBound::pastTheBoundMs());
        running = &download;
        results[0] = download.downloadFile(url, folder);
        // Once aborted, the object sends nothing more.
        results[1] = download.downloadFile(url, folder);
        running = nullptr;
    }));
    thread->start();
    // Aborts only after the worker has published the object and the server has seen the request,
    // so the abort meets a transfer in progress.
    KOV_TRY_VERIFY(running && m_server->requests().size() == 1);
    QElapsedTimer clock;
    clock.start();
    // abort is called on the main thread, while the object lives and waits in the worker thread.
    running.load()->abort();
    KOV_WAIT_THREAD(*thread);
    // The time from abort to the end of the thread is only logged, not compared.
    qInfo("the download ended %lld ms after the abort", clock.elapsed());
    QCOMPARE(results[0], int(HttpDownload::Failed));
    QCOMPARE(results[1], int(HttpDownload::Failed));
    // Still one request: the second downloadFile, made after the abort, sent nothing.
    QCOMPARE(m_server->requests().size(), 1);
    QVERIFY(QDir(folder).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// The slot is there for the reply's downloadProgress and changes nothing.
void tst_HttpDownload::progressSlotTakesTheTransferProgress()
{
    HttpDownload download;
    const QMetaObject *meta = download.metaObject();
    // The slot must exist with this exact signature for a string-based connection to
    // downloadProgress(qint64,qint64) to be made.
    QVERIFY(meta->indexOfSlot("updateDataReadProgress(qint64,qint64)") >= 0);
    QVERIFY(QMetaObject::checkConnectArgs(SIGNAL(downloadProgress(qint64,qint64)),
                                          SLOT(updateDataReadProgress(qint64,qint64))));
    // Called directly with arbitrary values; the download after it must still store its body as
    // usual.
    QVERIFY(QMetaObject::invokeMethod(&download, "updateDataReadProgress", Q_ARG(qint64, 10),
                                      Q_ARG(qint64, 20)));

    m_server->serve(QStringLiteral("/after.png"), "body");
    QCOMPARE(download.downloadFile(m_server->url(QStringLiteral("/after.png")), m_dir->path()),
             int(HttpDownload::Stored));
    QCOMPARE(readFile(m_dir->filePath(QStringLiteral("after.png"))), QByteArray("body"));
}

QTEST_GUILESS_MAIN(tst_HttpDownload)
#include "tst_HttpDownload.moc"
