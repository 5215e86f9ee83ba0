/*
 * Tests DialogSubmit with RiddleService pointed at a per-test SoapTestServer, which answers each
 * service call with a set reply and records the request. init gives every test a default
 * GetUserSHKJServiceInfo reply that leaves quota free. openDialog signs the dialog in and waits
 * for that reply to fill the tip label. quotaLine checks how the reply's daily maximum and
 * submitted counts become the tip text and the state of the submit button. The archive test drives
 * the file chooser through DialogAnswerer and checks which file names raise the archive notice.
 */
#include <quickcheck/DialogSubmit.h>

#include "RiddleService.h"

#include <DbTestFixture.h>
#include <DialogAnswerer.h>
#include <FileTestHelpers.h>
#include <SqlTestHelpers.h>
#include <TestBound.h>
#include <WidgetTest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <memory>

using Row = QMap<QString, QString>;

namespace {

const QString UserCode = QStringLiteral("u1");
// The ssohash is what the dialog sends as userHash; quotaLine checks that it arrives unchanged.
const Row Account{{"usercode", UserCode}, {"ssohash", "S-5ec2e7"}};

// Builds a successful quota reply from two decimal strings; quotaLine_data shows them in the tip
// as multiples of 10,000 (万).
QString quota(const QString &max, const QString &done)
{
    return QStringLiteral(R"({"rtnCode":1,"rtnMemo":"ok","shkjDayMaxSubmitHmzs":"%1","shkjDaySubmitHmzs":"%2"})")
        .arg(max, done);
}

} // namespace

class tst_DialogSubmit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void quotaLine_data();
    void quotaLine();
    void archiveNoticeOnlyForLowerCaseSuffixes_data();
    void archiveNoticeOnlyForLowerCaseSuffixes();

private:
    // A shown dialog of the signed-in user whose quota line has been filled.
    std::unique_ptr<DialogSubmit> openDialog();
    QString writeFile(const QString &name);

    std::unique_ptr<DbTestFixture> m_database;
    std::unique_ptr<SoapTestServer> m_server;
    // Holds the files that writeFile creates; they go away with the test object.
    QTemporaryDir m_files;
};

void tst_DialogSubmit::initTestCase()
{
    m_database = std::make_unique<DbTestFixture>();
    QVERIFY(m_database->isOpen());
}

void tst_DialogSubmit::init()
{
    // Clears queued uploads so rows left by earlier tests cannot affect the dialog.
    QVERIFY(SqlTest::exec("delete from user.FILE_UPLOAD"));
    m_server = std::make_unique<SoapTestServer>();
    QVERIFY(RiddleService::pointAt(*m_server));
    // Default reply, so openDialog's wait for a filled tip also ends in tests that set no reply of
    // their own.
    m_server->answerReturn("GetUserSHKJServiceInfo", quota("500000", "120000"));
}

void tst_DialogSubmit::cleanup()
{
    // Drops the server after each test, so the one init makes starts with no recorded requests and
    // no earlier replies.
    m_server.reset();
}

std::unique_ptr<DialogSubmit> tst_DialogSubmit::openDialog()
{
    auto dialog = std::make_unique<DialogSubmit>();
    dialog->setAccountInfo(Account);
    // Shown without modality, so that only the dialogs it opens are modal.
    dialog->show();
    // The quota reply arrives asynchronously, and returning earlier would hand callers an empty
    // tip. The wait runs in a void lambda because openDialog itself returns a value.
    auto *tip = dialog->findChild<QLabel *>("labelTip");
    [&] { KOV_TRY_VERIFY(!tip->text().isEmpty()); }();
    return dialog;
}

QString tst_DialogSubmit::writeFile(const QString &name)
{
    const QString path = m_files.filePath(name);
    // Writes a single CRLF-ended line; only the file name changes between the archive rows.
    FileTest::writeText(path, "13800000000\r\n");
    return path;
}

void tst_DialogSubmit::quotaLine_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("submitEnabled");
    // 500000 max and 120000 done show as 50万 and 12万, leaving 38万; a positive remainder keeps
    // submitting enabled.
    QTest::newRow("38 left") << quota("500000", "120000")
                             << "<font color=red>本日最大可提交50万，已累计提交12万，还可提交38万</font>" << true;
    // 125000 shows as 12.5万, so the remainder of 375000 shows as 37.5万: a part of 10,000 is kept,
    // not rounded away.
    QTest::newRow("a half") << quota("500000", "125000")
                            << "<font color=red>本日最大可提交50万，已累计提交12.5万，还可提交37.5万</font>" << true;
    // A remainder of exactly 0 disables submitting, and so does the negative one below (100000 −
    // 120000 = −2万).
    QTest::newRow("nothing left") << quota("100000", "100000")
                                  << "<font color=red>本日最大可提交10万，已累计提交10万，还可提交0万</font>" << false;
    QTest::newRow("over") << quota("100000", "120000")
                          << "<font color=red>本日最大可提交10万，已累计提交12万，还可提交-2万</font>" << false;
    // A refusal puts its rtnMemo after the fixed error text and leaves the submit button enabled.
    QTest::newRow("refused") << R"({"rtnCode":-1,"rtnMemo":"登录超时"})"
                             << "<font color=red>无法获取实号快检的资费信息，错误原因：登录超时</font>" << true;
}

void tst_DialogSubmit::quotaLine()
{
    QFETCH(QString, reply);
    QFETCH(QString, line);
    QFETCH(bool, submitEnabled);
    // Replaces init's default reply before the dialog asks for it.
    m_server->answerReturn("GetUserSHKJServiceInfo", reply);
    auto dialog = openDialog();
    QCOMPARE(dialog->findChild<QLabel *>("labelTip")->text(), line);
    QCOMPARE(dialog->findChild<QPushButton *>("pushButtonSubmit")->isEnabled(), submitEnabled);
    // Opening the dialog makes exactly one call, and that call goes to the quota method.
    QCOMPARE(RiddleService::methods(*m_server), QStringList{"GetUserSHKJServiceInfo"});
    QCOMPARE(RiddleService::arguments(m_server->requests().first()).value("userHash"), QString("S-5ec2e7"));
}

void tst_DialogSubmit::archiveNoticeOnlyForLowerCaseSuffixes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("notice");
    QTest::newRow("zip") << "list.zip" << true;
    QTest::newRow("7z") << "list.7z" << true;
    QTest::newRow("rar") << "list.rar" << true;
    QTest::newRow("ZIP") << "LIST.ZIP" << false;
    QTest::newRow("txt") << "list.txt" << false;
}

void tst_DialogSubmit::archiveNoticeOnlyForLowerCaseSuffixes()
{
    QFETCH(QString, name);
    QFETCH(bool, notice);
    auto dialog = openDialog();
    // Typed before a file is chosen, so the test can show that choosing a file clears it.
    dialog->findChild<QLineEdit *>("lineEditMemo")->insert("earlier memo");
    DialogAnswerer answerer;
    // Queued answers: the file dialog gets the written path, and OK closes the archive notice if
    // one appears.
    answerer.chooseFile(writeFile(name));
    answerer.pressButton(QDialogButtonBox::Ok);
    QTest::mouseClick(dialog->findChild<QPushButton *>("pushButtonOpen"), Qt::LeftButton);
    QCOMPARE(answerer.seenTexts().contains("您选择的是压缩文件，上传完毕后将被整合成一个文件！"), notice);
    // One answer goes to the file dialog; a second exists only when the notice box was shown.
    QCOMPARE(answerer.answered(), notice ? 2 : 1);
    // A new file clears the memo typed before.
    QCOMPARE(dialog->findChild<QLineEdit *>("lineEditMemo")->text(), QString());
}

KOV_WIDGET_TEST_MAIN(tst_DialogSubmit)
#include "tst_DialogSubmit.moc"
