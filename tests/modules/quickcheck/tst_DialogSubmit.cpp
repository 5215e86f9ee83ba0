#include <quickcheck/DialogSubmit.h>

#include "RiddleService.h"

#include <DbTestFixture.h>
#include <DebugCapture.h>
#include <DialogAnswerer.h>
#include <FileTestHelpers.h>
#include <Screenshot.h>
#include <SqlTestHelpers.h>
#include <WidgetTest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

using Row = QMap<QString, QString>;

namespace {

const QString Library = QStringLiteral("KOVRiddle");
const QString UserCode = QStringLiteral("u1");
const Row Account{{"usercode", UserCode}, {"ssohash", "S-5ec2e7"}};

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
    void chosenFileIsQueuedAndTheDialogAccepted();
    void archiveNoticeOnlyForLowerCaseSuffixes_data();
    void archiveNoticeOnlyForLowerCaseSuffixes();
    void missingFileKeepsTheDialogOpen();
    void cancelOrCloseQueuesNothing_data();
    void cancelOrCloseQueuesNothing();
    void cancelledChoiceKeepsPathAndImportFolder();

private:
    // A shown dialog of the signed-in user whose quota line has been filled.
    std::unique_ptr<DialogSubmit> openDialog();
    void choose(DialogSubmit &dialog, const QString &path, DialogAnswerer &answerer);
    QString writeFile(const QString &name);
    static int queuedRows();

    std::unique_ptr<DbTestFixture> m_database;
    std::unique_ptr<SoapTestServer> m_server;
    QTemporaryDir m_files;
};

void tst_DialogSubmit::initTestCase()
{
    m_database = std::make_unique<DbTestFixture>();
    QVERIFY(m_database->isOpen());
}

void tst_DialogSubmit::init()
{
    QVERIFY(SqlTest::exec("delete from user.FILE_UPLOAD"));
    m_server = std::make_unique<SoapTestServer>();
    QVERIFY(RiddleService::pointAt(*m_server));
    m_server->answerReturn("GetUserSHKJServiceInfo", quota("500000", "120000"));
}

void tst_DialogSubmit::cleanup()
{
    m_server.reset();
}

std::unique_ptr<DialogSubmit> tst_DialogSubmit::openDialog()
{
    auto dialog = std::make_unique<DialogSubmit>();
    dialog->setAccountInfo(Account);
    // Shown without modality, so that only the dialogs it opens are modal.
    dialog->show();
    auto *tip = dialog->findChild<QLabel *>("labelTip");
    [&] { QTRY_VERIFY(!tip->text().isEmpty()); }();
    return dialog;
}

void tst_DialogSubmit::choose(DialogSubmit &dialog, const QString &path, DialogAnswerer &answerer)
{
    answerer.chooseFile(path);
    QTest::mouseClick(dialog.findChild<QPushButton *>("pushButtonOpen"), Qt::LeftButton);
}

QString tst_DialogSubmit::writeFile(const QString &name)
{
    const QString path = m_files.filePath(name);
    FileTest::writeText(path, "13800000000\r\n");
    return path;
}

int tst_DialogSubmit::queuedRows()
{
    return SqlTest::value("select count(*) from user.FILE_UPLOAD").toInt();
}

void tst_DialogSubmit::quotaLine_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("submitEnabled");
    QTest::newRow("38 left") << quota("500000", "120000")
                             << "<font color=red>本日最大可提交50万，已累计提交12万，还可提交38万</font>" << true;
    QTest::newRow("a half") << quota("500000", "125000")
                            << "<font color=red>本日最大可提交50万，已累计提交12.5万，还可提交37.5万</font>" << true;
    QTest::newRow("nothing left") << quota("100000", "100000")
                                  << "<font color=red>本日最大可提交10万，已累计提交10万，还可提交0万</font>" << false;
    QTest::newRow("over") << quota("100000", "120000")
                          << "<font color=red>本日最大可提交10万，已累计提交12万，还可提交-2万</font>" << false;
    QTest::newRow("refused") << R"({"rtnCode":-1,"rtnMemo":"登录超时"})"
                             << "<font color=red>无法获取实号快检的资费信息，错误原因：登录超时</font>" << true;
}

void tst_DialogSubmit::quotaLine()
{
    QFETCH(QString, reply);
    QFETCH(QString, line);
    QFETCH(bool, submitEnabled);
    m_server->answerReturn("GetUserSHKJServiceInfo", reply);
    auto dialog = openDialog();
    QCOMPARE(dialog->findChild<QLabel *>("labelTip")->text(), line);
    QCOMPARE(dialog->findChild<QPushButton *>("pushButtonSubmit")->isEnabled(), submitEnabled);
    QCOMPARE(RiddleService::methods(*m_server), QStringList{"GetUserSHKJServiceInfo"});
    QCOMPARE(RiddleService::arguments(m_server->requests().first()).value("userHash"), QString("S-5ec2e7"));
}

void tst_DialogSubmit::chosenFileIsQueuedAndTheDialogAccepted()
{
    const QString path = writeFile("list.txt");
    auto dialog = openDialog();
    QCOMPARE(dialog->windowTitle(), QString("上传数据"));
    QCOMPARE(dialog->minimumSize(), QSize(430, 220));
    QCOMPARE(dialog->maximumSize(), QSize(430, 300));
    QVERIFY(!(dialog->windowFlags() & Qt::WindowContextHelpButtonHint));
    DialogAnswerer answerer;
    choose(*dialog, path, answerer);
    QCOMPARE(answerer.seenTitles(), QStringList{"打开文件"});
    QCOMPARE(dialog->findChild<QLineEdit *>("lineEditFilePath")->text(), path);
    QCOMPARE(KOVDataBase::getImportDir(), m_files.path());
    QTest::mouseClick(dialog->findChild<QRadioButton *>("radioButtonSeg"), Qt::LeftButton);
    dialog->findChild<QLineEdit *>("lineEditMemo")->insert("四月名单");
    Screenshot::save(dialog.get(), Library);

    QSignalSpy updated(dialog.get(), &DialogSubmit::dataUpdated);
    QSignalSpy finished(dialog.get(), &QDialog::finished);
    QTest::mouseClick(dialog->findChild<QPushButton *>("pushButtonSubmit"), Qt::LeftButton);
    QCOMPARE(updated.size(), 1);
    QCOMPARE(finished.size(), 1);
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
    const Row row = SqlTest::rowsBy(KOVDataBase::getAllUpload("shkj", "", UserCode), "filename").value("list.txt");
    QCOMPARE(row.value("filepath"), path);
    QCOMPARE(row.value("filetype"), QString("2"));
    QCOMPARE(row.value("tasktype"), QString("1"));
    QCOMPARE(row.value("uploadstate"), QString("0"));
    QCOMPARE(row.value("memo"), QString("四月名单"));
    QCOMPARE(queuedRows(), 1);

    DebugCapture capture;
    dialog.reset();
    QCOMPARE(DebugCapture::countSystemLines(capture.lines(), "FormRiddle.DialogSubmit Destroyed."), 1);
    QCOMPARE(DebugCapture::countSystemLines(capture.lines(), "FormRiddle.FormUpload Destroyed."), 1);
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
    dialog->findChild<QLineEdit *>("lineEditMemo")->insert("earlier memo");
    DialogAnswerer answerer;
    answerer.chooseFile(writeFile(name));
    answerer.pressButton(QDialogButtonBox::Ok);
    QTest::mouseClick(dialog->findChild<QPushButton *>("pushButtonOpen"), Qt::LeftButton);
    QCOMPARE(answerer.seenTexts().contains("您选择的是压缩文件，上传完毕后将被整合成一个文件！"), notice);
    QCOMPARE(answerer.answered(), notice ? 2 : 1);
    // A new file clears the memo typed before.
    QCOMPARE(dialog->findChild<QLineEdit *>("lineEditMemo")->text(), QString());
}

void tst_DialogSubmit::missingFileKeepsTheDialogOpen()
{
    const QString path = writeFile("gone.txt");
    auto dialog = openDialog();
    DialogAnswerer answerer;
    choose(*dialog, path, answerer);
    QFile::remove(path);
    answerer.pressButton(QDialogButtonBox::Ok);
    QSignalSpy finished(dialog.get(), &QDialog::finished);
    QTest::mouseClick(dialog->findChild<QPushButton *>("pushButtonSubmit"), Qt::LeftButton);
    QCOMPARE(answerer.seenTitles().last(), QString("提示"));
    QCOMPARE(answerer.seenTexts().last(), QString("文件不存在！"));
    QVERIFY(dialog->isVisible());
    QCOMPARE(finished.size(), 0);
    QCOMPARE(queuedRows(), 0);
}

void tst_DialogSubmit::cancelOrCloseQueuesNothing_data()
{
    QTest::addColumn<bool>("closeButton");
    QTest::newRow("取消") << false;
    QTest::newRow("close button") << true;
}

void tst_DialogSubmit::cancelOrCloseQueuesNothing()
{
    QFETCH(bool, closeButton);
    auto dialog = openDialog();
    DialogAnswerer answerer;
    choose(*dialog, writeFile("list.txt"), answerer);
    QSignalSpy updated(dialog.get(), &DialogSubmit::dataUpdated);
    if (closeButton)
        dialog->close();
    else
        QTest::mouseClick(dialog->findChild<QPushButton *>("pushButtonClose"), Qt::LeftButton);
    QVERIFY(!dialog->isVisible());
    QCOMPARE(dialog->result(), int(QDialog::Rejected));
    QCOMPARE(updated.size(), 0);
    QCOMPARE(queuedRows(), 0);
}

void tst_DialogSubmit::cancelledChoiceKeepsPathAndImportFolder()
{
    const QString path = writeFile("list.txt");
    auto dialog = openDialog();
    DialogAnswerer answerer;
    choose(*dialog, path, answerer);
    KOVDataBase::updateImportDir("/elsewhere");
    answerer.reject();
    QTest::mouseClick(dialog->findChild<QPushButton *>("pushButtonOpen"), Qt::LeftButton);
    QCOMPARE(dialog->findChild<QLineEdit *>("lineEditFilePath")->text(), path);
    QCOMPARE(KOVDataBase::getImportDir(), QString("/elsewhere"));
}

KOV_WIDGET_TEST_MAIN(tst_DialogSubmit)
#include "tst_DialogSubmit.moc"
