/*
 * Tests FormRiddle, the page that queues number files for quick-check upload and lists finished
 * checks. On a repeating timer it runs an upload worker and a sync thread, and on request it
 * downloads check results. Each test gets a fresh SoapTestServer with successful replies for every
 * method the page calls, and an export directory inside m_files. tick runs one timer pass by hand
 * and waits for both threads and the finished-list reader, so a test sees the page after a whole
 * cycle. The other tests cover sign-in starting the timer, stop and pause ending or holding work,
 * and the destructor's log lines.
 */
#include <quickcheck/AutoSyncData.h>
#include <quickcheck/AutoUploadFile.h>
#include <quickcheck/FormRiddle.h>
#include <quickcheck/FormShkjFinished.h>

#include "RiddleService.h"

#include <DbTestFixture.h>
#include <DebugCapture.h>
#include <DialogAnswerer.h>
#include <FileTestHelpers.h>
#include <Screenshot.h>
#include <SqlTestHelpers.h>
#include <TestBound.h>
#include <WidgetTest.h>

#include <database/ShkjDB.h>
#include <database/TempFolder.h>
#include <shared/common/ListReader.h>

#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

using Row = QMap<QString, QString>;

namespace {

const QString UserCode = QStringLiteral("u1");
const Row Account{{"usercode", UserCode}, {"ssohash", "S-5ec2e7"}};
// Fixed result bytes that DlShkjResultFile returns in base64; a download must write them to disk
// unchanged.
const QByteArray ResultZip = QByteArray("PK\x03\x04 the real numbers ", 24) + QByteArray(200, 'r');

// An empty ltfId gives a list with no records. Otherwise it gives one record with the given ltfid
// and dealstatus, whose ltf_list holds 1000 numbers split into 250 and 750.
QString shkjInfo(const QString &ltfId, const QString &status)
{
    if (ltfId.isEmpty())
        return QStringLiteral(R"({"rtnCode":1,"rsCount":0,"rs":[]})");
    return QStringLiteral(R"({"rtnCode":1,"rsCount":1,"rs":[{"uqrycode":"Q-9","detail":"文件：numbers.zip",
        "hmzs":"1000","ltf_tj":"实号|未知|实号:750个","ltf_list":"1000,250,750",
        "forecast_tj":"空号:100|停机:50|关机:50|实号:800|x","forecast_list":"100,50,50,800",
        "inserttime":"2026-12-12 10:00:00","finishtime":"2026-12-12 10:01:05","dealstatus":"%2",
        "ltfid":"%1","memo":"四月"}]})")
        .arg(ltfId, status);
}

} // namespace

class tst_FormRiddle : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void fileIsQueuedUploadedFollowedAndDownloaded();
    void noThreadRunsBeforeASignIn();
    void signInButtonReachesTheMainWindowOncePerClick();
    void stopServiceEndsAStalledUpload();
    void pausedTicksMakeNoRequest();
    void destructorLogs();

private:
    // One tick: both threads make a pass; their signals reach the widgets.
    static void tick(FormRiddle &page);
    // Waits until the finished tab shows every list it was asked to read.
    static void settle(FormRiddle &page);
    QString numberFile();
    static QTableView *table(FormRiddle &page)
    {
        return page.findChild<FormShkjFinished *>()->findChild<QTableView *>("tableWidget");
    }
    static QWidget *widget(QTableView *table, int row, int column)
    {
        return table->indexWidget(table->model()->index(row, column));
    }
    // Counts the rows in the upload queue table.
    static int queued() { return SqlTest::value("select count(*) from user.FILE_UPLOAD").toInt(); }

    std::unique_ptr<DbTestFixture> m_database;
    std::unique_ptr<SoapTestServer> m_server;
    // Receives TMPDIR, so the temporary files the page writes stay inside this test's own
    // directory.
    QTemporaryDir m_temp;
    QTemporaryDir m_files;
};

void tst_FormRiddle::initTestCase()
{
    // Set before the database fixture or the page reads the temporary path.
    qputenv("TMPDIR", QFile::encodeName(m_temp.path()));
    m_database = std::make_unique<DbTestFixture>();
    QVERIFY(m_database->isOpen());
    // No web page to load: the panels stay blank.
    QVERIFY(SqlTest::exec("update sys.config set value='' where name in ('sso_account_url','riddle_url')"));
    // Removes all ad rows, so the ad panel has nothing to show.
    QVERIFY(SqlTest::exec("delete from sys.page_ad"));
}

void tst_FormRiddle::init()
{
    QVERIFY(SqlTest::exec("delete from user.FILE_UPLOAD"));
    QVERIFY(SqlTest::exec("delete from user.SHXZ_SHKJ"));
    // Removes the kovsplit folder so that pieces left by an earlier test are not there.
    QDir(TempFolder::path() + "/kovsplit").removeRecursively();
    m_server = std::make_unique<SoapTestServer>();
    QVERIFY(RiddleService::pointAt(*m_server));
    m_server->answerReturn("Encrypt", R"({"rtnCode":1,"encryptData":"e"})");
    m_server->answerReturn("GetServerTime", R"({"rtnCode":1,"serverTime":"2026-12-12 16:40:33"})");
    m_server->answerReturn("GetUserSHKJServiceInfo",
                           R"({"rtnCode":1,"shkjDayMaxSubmitHmzs":"500000","shkjDaySubmitHmzs":"0",
                               "monthDownShzs":"1200","monthMaxDownShzs":"5000",
                               "monthStartTime":"2026-12-01 00:00:00","monthEndTime":"2026-12-31 23:59:59"})");
    m_server->answerReturn("UserServiceVerify", R"({"rtnCode":1,"rtnMemo":"ok"})");
    m_server->answerReturn("PackTran", R"({"rtnCode":1})");
    m_server->answerReturn("PackMerge", R"({"rtnCode":1,"fileHash":"FH-1"})");
    // The submission reply carries ltfid L-9, which the record later listed by GetShkjInfo
    // matches.
    m_server->answerReturn("SubmitShkjFile",
                           R"({"rtnCode":2,"rtnMemo":"共1000个","ltfid":"L-9","insertTime":"2026-12-12 10:00:00"})");
    // Starts with no records, so the finished list shows only the upload row.
    m_server->answerReturn("GetShkjInfo", shkjInfo(QString(), QString()));
    m_server->answerReturn("DlShkjResultFile", QStringLiteral(R"({"rtnCode":1,"fileContent":"%1"})")
                                                   .arg(QString::fromLatin1(ResultZip.toBase64())));
    // Downloads and exports are written into m_files.
    QVERIFY(KOVDataBase::updateExportDir(m_files.path()));
}

void tst_FormRiddle::cleanup()
{
    m_server.reset();
}

void tst_FormRiddle::tick(FormRiddle &page)
{
    // Calls the timer's slot directly instead of waiting out the 5000 ms interval.
    page.onTimeOut();
    KOV_WAIT_THREAD(*page.m_uploadWorker);
    KOV_WAIT_THREAD(*page.m_syncThread);
    // Delivers the signals the threads queued before settle looks at the widgets.
    QCoreApplication::processEvents();
    settle(page);
}

void tst_FormRiddle::settle(FormRiddle &page)
{
    const ListReader *reader = page.findChild<FormShkjFinished *>()->findChild<ListReader *>();
    // The reader fills the finished tab asynchronously, so tests must wait for it before they read
    // the table.
    KOV_TRY_VERIFY(!reader->isReading());
}

QString tst_FormRiddle::numberFile()
{
    QStringList numbers;
    for (int i = 0; i < 1000; ++i)
        numbers << QString::number(13800000000LL + i * 7919LL);
    const QString path = m_files.filePath("numbers.txt");
    FileTest::writeText(path, FileTest::lines(numbers));
    return path;
}

void tst_FormRiddle::fileIsQueuedUploadedFollowedAndDownloaded()
{
    const QString file = numberFile();
    FormRiddle page;
    page.setAccountInfo(Account);
    page.resize(1100, 560);
    page.show();

    // "上传..." opens the submit dialog; a file is chosen and confirmed.
    DialogAnswerer answerer;
    answerer.handle([file](QWidget *dialog) {
        QCOMPARE(dialog->windowTitle(), QString("上传数据"));
        dialog->findChild<QLineEdit *>("lineEditFilePath")->setText(file);
        // The click goes through a zero timer, so it is handled after the handler returns, while
        // the dialog is running.
        QTimer::singleShot(0, dialog->findChild<QPushButton *>("pushButtonSubmit"), &QPushButton::click);
    });
    QTest::mouseClick(page.findChild<QPushButton *>("pushButtonUpload"), Qt::LeftButton);
    QCOMPARE(answerer.answered(), 1);
    // Confirming the dialog only queues the file; nothing is uploaded until a tick runs.
    QCOMPARE(queued(), 1);

    // The next tick uploads it.
    tick(page);
    QCOMPARE(RiddleService::requestsOf(*m_server, "SubmitShkjFile").size(), 1);
    QTableView *t = table(page);
    QCOMPARE(t->model()->rowCount(), 1);
    // Column 7 holds a status label widget, not model text.
    QCOMPARE(qobject_cast<QLabel *>(widget(t, 0, 7))->text(), QString("上传成功"));

    // The service lists the record: the upload row gives way to it.
    m_server->answerReturn("GetShkjInfo", shkjInfo("L-9", "2"));
    tick(page);
    // Once the service lists the record, the queued upload row is deleted and the single table row
    // becomes the record, keyed by its ltfid.
    QCOMPARE(queued(), 0);
    QCOMPARE(t->model()->rowCount(), 1);
    QCOMPARE(t->model()->index(0, 0).data(Qt::UserRole).toString(), QString("L-9"));
    QCOMPARE(t->model()->index(0, 5).data().toString(), QString("750"));
    // Bar widths are shares of the 1000 numbers at half a pixel each: 750 gives 375 and 250 gives
    // 125.
    QCOMPARE(page.findChild<QLabel *>("labelBarShiHao")->maximumWidth(), 375);
    QCOMPARE(page.findChild<QLabel *>("labelBarWeizhi")->maximumWidth(), 125);
    // Shows downloaded over remaining: monthDownShzs is 1200, and 5000 − 1200 = 3800.
    QCOMPARE(page.findChild<QLabel *>("labelDownloaded")->text(), QString("1200/3800"));
    Screenshot::save(&page, "KOVRiddle");

    // Download: question, save dialog, permission check, the file.
    const QString path = m_files.filePath("result.zip");
    const int before = m_server->requests().size();
    // Answers in order: Yes to the question, the save path to the file dialog, and OK to the
    // success box.
    answerer.pressButton(QDialogButtonBox::Yes);
    answerer.chooseFile(path);
    answerer.pressButton(QDialogButtonBox::Ok);
    auto *download = page.findChild<QPushButton *>("pushButtonDownload");
    QCOMPARE(download->text(), QString("下载实号\n快检结果"));
    QTest::mouseClick(download, Qt::LeftButton);
    settle(page);
    QCOMPARE(answerer.seenTexts().last(), QString("下载成功！"));
    const auto requests = m_server->requests().mid(before);
    QCOMPARE(requests.size(), 2);
    QCOMPARE(RiddleService::arguments(requests.at(0)).value("funcName"), QString("DlShkjResultFile"));
    // The permission check names the download function and passes the record's status 2 and its
    // 750 count.
    QCOMPARE(RiddleService::arguments(requests.at(0)).value("funcArgs"), QString("2,750"));
    QCOMPARE(requests.at(1).method, QString("DlShkjResultFile"));
    QCOMPARE(FileTest::content(path), ResultZip);
    // A successful download moves the stored record to status 3 and caches the file under its
    // ltfid.
    QCOMPARE(ShkjDB::getShkjCheckInfos(UserCode).value("dealstatus"), QString("3"));
    const QString cache = ShkjDB::getShkjCachePath("L-9");
    QVERIFY(QFile::exists(cache));
    QCOMPARE(qobject_cast<QLabel *>(widget(t, 0, 1))->property("value").toString(), QString("3"));

    // A second download copies the cached file over the chosen one without a request.
    FileTest::writeText(path, "changed");
    // This time the save dialog's own name field is filled and the dialog is accepted directly.
    answerer.handle([path](QWidget *dialog) {
        dialog->findChild<QLineEdit *>("fileNameEdit")->setText(path);
        QTimer::singleShot(0, dialog, [dialog] { static_cast<QDialog *>(dialog)->accept(); });
    });
    answerer.pressButton(QDialogButtonBox::Yes);
    answerer.pressButton(QDialogButtonBox::Ok);
    QTest::mouseClick(download, Qt::LeftButton);
    QCOMPARE(answerer.seenTexts().last(), QString("下载成功！"));
    // No new request is made: the copy comes from the cache.
    QCOMPARE(m_server->requests().size(), before + 2);
    QCOMPARE(FileTest::content(path), ResultZip);
    page.stopService();
    // Removes the cached file so the next test starts without it.
    QFile::remove(cache);
}

void tst_FormRiddle::noThreadRunsBeforeASignIn()
{
    // Queues a row for the user before the page exists.
    QCOMPARE(KOVDataBase::addFileUpload("shkj", "", UserCode, "numbers.txt", numberFile(), "1", "1", ""), 0);
    FormRiddle page;
    QVERIFY(!page.m_timer->isActive());
    // A timeout forced before sign-in starts neither thread and makes no request.
    QVERIFY(QMetaObject::invokeMethod(page.m_timer, "timeout"));
    QCoreApplication::processEvents();
    QVERIFY(!page.m_uploadWorker->isRunning());
    QVERIFY(!page.m_syncThread->isRunning());
    QVERIFY(m_server->requests().isEmpty());

    page.setAccountInfo(Account);
    QVERIFY(page.m_timer->isActive());
    // Sign-in starts the timer with its 5000 ms interval.
    QCOMPARE(page.m_timer->interval(), 5000);
    // Signed out again: the timer keeps running, its ticks reach nothing.
    page.stopService();
    page.setAccountInfo({});
    page.m_timer->start();
    const int requests = m_server->requests().size();
    QVERIFY(QMetaObject::invokeMethod(page.m_timer, "timeout"));
    QCoreApplication::processEvents();
    QVERIFY(!page.m_uploadWorker->isRunning());
    QCOMPARE(m_server->requests().size(), requests);
    // The queued row stays in state 0 when the ticks reach nothing.
    QCOMPARE(SqlTest::value("select UPLOAD_STATE from user.FILE_UPLOAD").toInt(), 0);
    // Twice, stopping changes nothing more.
    page.stopService();
    page.stopService();
}

void tst_FormRiddle::signInButtonReachesTheMainWindowOncePerClick()
{
    FormRiddle page;
    QSignalSpy login(&page, &FormRiddle::buttonLoginClick);
    auto *button = page.findChild<QPushButton *>("pushButtonLogin");
    // Each click emits buttonLoginClick once, both before and after the repeated sign-ins and
    // sign-outs.
    button->click();
    QCOMPARE(login.size(), 1);
    page.setAccountInfo(Account);
    page.setAccountInfo(Account);
    page.stopService();
    page.setAccountInfo({});
    page.setAccountInfo(Account);
    button->click();
    QCOMPARE(login.size(), 2);

    // The page's own connections are made once however often a user signs in.
    QSignalSpy strip(&page, &FormRiddle::userStateChanged);
    const int before = RiddleService::requestsOf(*m_server, "GetUserSHKJServiceInfo").size();
    // One call emits userStateChanged once and asks for the quota once, so the repeated sign-ins
    // left no duplicate connections.
    page.updateUserState();
    QCOMPARE(strip.size(), 1);
    QCOMPARE(RiddleService::requestsOf(*m_server, "GetUserSHKJServiceInfo").size(), before + 1);
    page.stopService();
}

void tst_FormRiddle::stopServiceEndsAStalledUpload()
{
    QCOMPARE(KOVDataBase::addFileUpload("shkj", "", UserCode, "numbers.txt", numberFile(), "1", "1", ""), 0);
    // PackTran never answers, so the upload worker blocks inside that call.
    m_server->answerStall("PackTran");
    FormRiddle page;
    page.setAccountInfo(Account);
    page.onTimeOut();
    // Waits until the worker is inside the stalled call.
    KOV_TRY_VERIFY(!RiddleService::requestsOf(*m_server, "PackTran").isEmpty());
    DebugCapture capture;
    QElapsedTimer clock;
    clock.start();
    page.stopService();
    qInfo("the service stopped in %lld ms", clock.elapsed());
    // The stop ended the stalled call: no deadline or watchdog did.
    QCOMPARE(DebugCapture::countTransportFaults(capture.lines()), 0);
    QVERIFY(!page.m_uploadWorker->isRunning());
    QVERIFY(!page.m_timer->isActive());
    // The stopped upload leaves its row in state 2.
    QCOMPARE(SqlTest::value("select UPLOAD_STATE from user.FILE_UPLOAD").toInt(), 2);
}

void tst_FormRiddle::pausedTicksMakeNoRequest()
{
    QCOMPARE(KOVDataBase::addFileUpload("shkj", "", UserCode, "numbers.txt", numberFile(), "1", "1", ""), 0);
    FormRiddle page;
    // Paused before the sign-in, so the ticks that follow make no requests at all.
    page.onSyncPause();
    page.setAccountInfo(Account);
    const int before = m_server->requests().size();
    tick(page);
    tick(page);
    QCOMPARE(m_server->requests().size(), before);
    page.onSyncResume();
    // After resuming, a single tick both lists records and submits the queued file.
    tick(page);
    QVERIFY(!RiddleService::requestsOf(*m_server, "GetShkjInfo").isEmpty());
    QVERIFY(!RiddleService::requestsOf(*m_server, "SubmitShkjFile").isEmpty());
    page.stopService();
}

void tst_FormRiddle::destructorLogs()
{
    DebugCapture capture;
    // Builds and destroys a page without signing in; each listed log line must appear exactly
    // once.
    delete new FormRiddle;
    const QStringList lines = capture.lines();
    for (const char *line : {"FormRiddle Creating...", "FormRiddle Created!", "FormRiddle Destroyed.",
                             "FormRiddle.AutoUpload Destroyed.", "FormRiddle.AutoSyncData Destroyed.",
                             "FormRiddle.FormShkjFinished Destroyed.", "FormRiddle.FormAd Destroyed.",
                             "FormRiddle.FormAccountInfo Destroyed."})
        QCOMPARE(DebugCapture::countSystemLines(lines, line), 1);
}

KOV_WIDGET_TEST_MAIN(tst_FormRiddle)
#include "tst_FormRiddle.moc"
