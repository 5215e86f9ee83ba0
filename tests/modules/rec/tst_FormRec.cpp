/*
 * Tests FormRec, the page where segments are collected and submitted. It accepts at most 50
 * segments and refuses any batch containing a repeat. Submitting needs an account with a non-empty
 * sign-on hash and a non-empty list. A submission writes one CRLF-separated file under
 * KOVTempFile, queues one row in FILE_UPLOAD for user u1, and then empties the list. The page's
 * today table is filled by a download from a SoapTestServer created for each test. Destroying the
 * page while that download stalls ends the download.
 */
#include <rec/FormRec.h>

#include "RecService.h"

#include <DbTestFixture.h>
#include <DebugCapture.h>
#include <DialogAnswerer.h>
#include <FileTestHelpers.h>
#include <Screenshot.h>
#include <TestBound.h>
#include <WidgetTest.h>

#include <database/TempFolder.h>

#include <QElapsedTimer>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>

#include <memory>

using Row = QMap<QString, QString>;

namespace {

const Row Account{{"usercode", "u1"}, {"ssohash", "S-5ec2e7"}};

// Builds consecutive numbers starting at 1380000 + first. For example, segments(10, 3) gives
// 1380010, 1380011 and 1380012, which stay clear of the 1390000 range used by the CSV rows.
QStringList segments(int first, int count)
{
    QStringList segs;
    for (int i = 0; i < count; ++i)
        segs << QString::number(1380000 + first + i);
    return segs;
}

} // namespace

class tst_FormRec : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void atMostFiftyChosenWithoutRepeats();
    void submittingNeedsASignInAndSegments();
    void submissionWritesTheFileAndQueuesIt();
    void twoSubmissionsInOneSecondKeepTheirOwnFiles();
    void destructorEndsAStalledDownload();

private:
    static QString label(FormRec &page) { return page.findChild<QLabel *>("labelSegCount")->text(); }
    static QStringList files();
    static QList<Row> queuedRows();

    QTemporaryDir m_temp;
    std::unique_ptr<DbTestFixture> m_database;
    std::unique_ptr<SoapTestServer> m_server;
};

void tst_FormRec::initTestCase()
{
    qputenv("TMPDIR", QFile::encodeName(m_temp.path()));
    m_database = std::make_unique<DbTestFixture>();
    QVERIFY(m_database->isOpen());
}

void tst_FormRec::init()
{
    // The upload queue and the file folder are emptied, so files() and queuedRows() only see what
    // this test wrote.
    QVERIFY(SqlTest::exec("delete from user.FILE_UPLOAD"));
    QDir(TempFolder::path() + "/KOVTempFile").removeRecursively();
    m_server = std::make_unique<SoapTestServer>();
    QVERIFY(RecService::pointAt(*m_server));
    m_server->answerReturn("GetRecommendSeg", RecService::reply(1, RecService::zip({{"rec.csv", RecService::csv(12)}})));
}

void tst_FormRec::cleanup()
{
    m_server.reset();
}

QStringList tst_FormRec::files()
{
    // Names come back sorted, so files().first() is stable when there is only one file.
    return QDir(TempFolder::path() + "/KOVTempFile").entryList(QDir::Files, QDir::Name);
}

QList<Row> tst_FormRec::queuedRows()
{
    // Queued uploads for user u1, keyed by file name.
    return SqlTest::rowsBy(KOVDataBase::getAllUpload("shkj", "", "u1"), "filename").values();
}

void tst_FormRec::atMostFiftyChosenWithoutRepeats()
{
    FormRec page;
    QCOMPARE(label(page), QString("共0个号段"));
    page.onSegsSelected(segments(0, 50));
    QCOMPARE(label(page), QString("共50个号段"));
    DialogAnswerer answerer;
    // The 51st segment is refused with an error dialog, and the count stays at 50.
    page.onSegsSelected(segments(100, 1));
    QCOMPARE(answerer.seenTitles(), QStringList{"错误"});
    QCOMPARE(answerer.seenTexts(), QStringList{"您最多能选择50个号段"});
    QCOMPARE(label(page), QString("共50个号段"));

    page.on_pushButtonClear_clicked();
    page.onSegsSelected(segments(0, 3));
    // 1390000 is new but 1380001 is already chosen. The count stays at 3, so the whole batch is
    // refused, not just the repeat.
    page.onSegsSelected(QStringList{"1390000", "1380001"});
    QCOMPARE(answerer.seenTexts().last(), QString("号段已经存在"));
    QCOMPARE(label(page), QString("共3个号段"));
    page.on_pushButtonClear_clicked();
    // Clearing an already empty list is harmless.
    page.on_pushButtonClear_clicked();
    QCOMPARE(label(page), QString("共0个号段"));
}

void tst_FormRec::submittingNeedsASignInAndSegments()
{
    FormRec page;
    page.onSegsSelected(segments(0, 2));
    DialogAnswerer answerer;
    // Without an account, the click shows the sign-in message and writes no file.
    QTest::mouseClick(page.findChild<QPushButton *>("pushButton"), Qt::LeftButton);
    QCOMPARE(answerer.seenTexts(), QStringList{"您现在还没有登录系统，请登录后再操作！"});
    QVERIFY(files().isEmpty());
    // A map whose sign-on hash is empty counts as signed out.
    page.setAccountInfo({{"usercode", "u1"}, {"ssohash", ""}});
    page.on_pushButton_clicked();
    // The second dialog shows that a map with an empty hash is treated as signed out.
    QCOMPARE(answerer.answered(), 2);

    page.setAccountInfo(Account);
    page.on_pushButtonClear_clicked();
    // Signed in but with nothing chosen, the page shows the empty-list message and queues nothing.
    page.on_pushButton_clicked();
    QCOMPARE(answerer.seenTexts().last(), QString("号段不能为空"));
    QVERIFY(files().isEmpty());
    QVERIFY(queuedRows().isEmpty());
}

void tst_FormRec::submissionWritesTheFileAndQueuesIt()
{
    FormRec page;
    page.setAccountInfo(Account);
    QTableWidget *today = page.findChild<QTableWidget *>("tableWidget");
    // The table becomes enabled once the download has loaded. Because of the city lookup, it shows
    // 10 rows.
    KOV_TRY_VERIFY(today->isEnabled());
    QCOMPARE(today->rowCount(), 10);
    today->selectRow(0);
    QTest::mouseClick(page.findChild<QPushButton *>("pushButtonAdd"), Qt::LeftButton);
    page.onSegsSelected(segments(0, 2));
    // The table row is added first, then the two segments. This is also the order expected in the
    // file.
    const QStringList chosen = QStringList{today->item(0, 0)->text()} + segments(0, 2);
    QCOMPARE(label(page), QString("共3个号段"));
    page.resize(755, 650);
    Screenshot::save(&page, "kovrec");

    DialogAnswerer answerer;
    page.on_pushButton_clicked();
    QCOMPARE(answerer.seenTitles(), QStringList{"提示"});
    QCOMPARE(answerer.seenTexts(), QStringList{"提交成功！"});
    QCOMPARE(files().size(), 1);
    const QString path = TempFolder::path() + "/KOVTempFile/" + files().first();
    // Each segment is followed by CRLF, including the last. Comparing as Latin-1 bytes fits
    // because segments are plain digits.
    QCOMPARE(FileTest::content(path), (chosen.join("\r\n") + "\r\n").toLatin1());
    const QList<Row> rows = queuedRows();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().value("filepath"), path);
    QCOMPARE(rows.first().value("filetype"), QString("2"));
    QCOMPARE(rows.first().value("tasktype"), QString("1"));
    QCOMPARE(rows.first().value("memo"), QString("一键提交"));
    QCOMPARE(rows.first().value("uploadstate"), QString("0"));
    // After a successful submission the label and the list view are both empty.
    QCOMPARE(label(page), QString("共0个号段"));
    QCOMPARE(page.findChild<QListView *>("listView")->model()->rowCount(), 0);
}

void tst_FormRec::twoSubmissionsInOneSecondKeepTheirOwnFiles()
{
    FormRec page;
    page.setAccountInfo(Account);
    DialogAnswerer answerer;
    page.onSegsSelected(segments(0, 2));
    page.on_pushButton_clicked();
    page.onSegsSelected(segments(10, 3));
    page.on_pushButton_clicked();
    // Two submissions in the same second still produce two distinct files.
    QCOMPARE(files().size(), 2);
    const QList<Row> rows = queuedRows();
    QCOMPARE(rows.size(), 2);
    QSet<QByteArray> contents;
    for (const Row &row : rows)
        contents << FileTest::content(row.value("filepath"));
    // Compared as a set because the order of the queued rows is not fixed.
    QCOMPARE(contents, (QSet<QByteArray>{(segments(0, 2).join("\r\n") + "\r\n").toLatin1(),
                                         (segments(10, 3).join("\r\n") + "\r\n").toLatin1()}));
}

void tst_FormRec::destructorEndsAStalledDownload()
{
    // The download never answers, so the page is still waiting when it is destroyed.
    m_server->answerStall("GetRecommendSeg");
    DebugCapture capture;
    QElapsedTimer clock;
    {
        FormRec page;
        page.setAccountInfo(Account);
        // The scope ends right after the request is seen, so the destructor runs during the
        // stalled call.
        QVERIFY(m_server->waitForRequests(1));
        clock.start();
    }
    qInfo("the page went in %lld ms", clock.elapsed());
    // The destructor ended the call: no deadline or watchdog did.
    QCOMPARE(DebugCapture::countTransportFaults(capture.lines()), 0);
    // Each creation and destruction line, including those of the two children, appears exactly
    // once.
    for (const char *line : {"FormRec Creating...", "FormRec Created!", "FormRec Destroyed.",
                             "FormRec.AutoSyncData Destroyed.", "FormTodayRec Destroyed."})
        QCOMPARE(DebugCapture::countSystemLines(capture.lines(), line), 1);
}

KOV_WIDGET_TEST_MAIN(tst_FormRec)
#include "tst_FormRec.moc"
