#include <mainwindow/DialogAbout_p.h>

#include "MainTestHelpers.h"

#include <core/widgets/BrowserLink.h>
#include <database/KOVDataBase.h>

#include <BrowserStandIn.h>
#include <DbTestFixture.h>
#include <DebugCapture.h>
#include <DialogAnswerer.h>
#include <OpenerRow.h>
#include <Screenshot.h>
#include <SoapTestServer.h>
#include <TestBound.h>
#include <WidgetTest.h>

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QUrl>

#include <memory>

using namespace MainTest;

class tst_DialogAbout : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void showsTheProductAndItsVersions();
    void linkIsLoggedAndOpened_data();
    void linkIsLoggedAndOpened();
    void linkWithoutABrowserShowsItsAddress_data();
    void linkWithoutABrowserShowsItsAddress();
    void refreshReportsBothServices_data();
    void refreshReportsBothServices();
    void backupButtonOpensTheBackupDialog();

private:
    std::unique_ptr<DbTestFixture> m_database;
    std::unique_ptr<SoapTestServer> m_server;
    BrowserStandIn m_browser;
};

void tst_DialogAbout::initTestCase()
{
    m_database = std::make_unique<DbTestFixture>();
    QVERIFY(m_database->isOpen());
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &m_browser, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &m_browser, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_browser, "open");
    BrowserLink::setStandIn(&m_browser);
}

void tst_DialogAbout::init()
{
    m_server = std::make_unique<SoapTestServer>();
    QVERIFY(pointServicesAt(*m_server));
    m_browser.opened.clear();
}

void tst_DialogAbout::cleanupTestCase()
{
    for (const char *scheme : {"http", "https", "file"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    BrowserLink::setStandIn(nullptr);
}

void tst_DialogAbout::showsTheProductAndItsVersions()
{
    DialogAbout dialog;
    QCOMPARE(dialog.size(), QSize(500, 350));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Halvane"));
    auto text = [&dialog](const char *name) { return dialog.findChild<QLabel *>(QString::fromLatin1(name))->text(); };
    QCOMPARE(text("lblAppName"), QStringLiteral("Halvane2021"));
    QCOMPARE(text("lblAppVersion"), QStringLiteral("软件版本：7.8.6"));
    QCOMPARE(text("lblSegVersion"), QStringLiteral("号段版本：%1(共%2个号段)")
                                       .arg(KOVDataBase::getSegVersion()).arg(KOVDataBase::getSegCount()));
    QVERIFY(!text("labelAbout").isEmpty());
    QCOMPARE(text("label"), QStringLiteral("更多信息，请访问"));
    QVERIFY(!dialog.findChild<QLabel *>(QStringLiteral("labelIcon"))->pixmap()->isNull());
    // The about text was found: no context-help button.
    QVERIFY(!(dialog.windowFlags() & Qt::WindowContextHelpButtonHint));
    auto *box = dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    QCOMPARE(box->button(QDialogButtonBox::Ok)->text(), QStringLiteral("确定"));
    QCOMPARE(box->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
    dialog.show();
    Screenshot::save(&dialog, QStringLiteral("KOVMain"));
}

void tst_DialogAbout::linkIsLoggedAndOpened_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("logged");
    QTest::addColumn<bool>("opened");
    QTest::newRow("http") << "http://www.example.com/a?b=1&c=2" << "http://www.example.com/a?b=1&c=2" << true;
    QTest::newRow("https") << "https://www.example.com/" << "https://www.example.com/" << true;
    QTest::newRow("file") << "file:///etc/passwd" << "file:///etc/passwd" << false;
    // The browser takes the whole link; the output never sees its password.
    QTest::newRow("password") << "http://user:s3cret@www.example.com/a?b=1"
                              << "http://user@www.example.com/a?b=1" << true;
}

void tst_DialogAbout::linkIsLoggedAndOpened()
{
    QFETCH(QString, url);
    QFETCH(QString, logged);
    QFETCH(bool, opened);
    QVERIFY(setConfig(QStringLiteral("website_url"), url));
    QVERIFY(setConfig(QStringLiteral("website_title"), QStringLiteral("官网<b>")));
    DialogAbout dialog;
    dialog.show();
    auto *link = dialog.findChild<QLabel *>(QStringLiteral("labelWebsite"));
    // The title stays plain text within the one link.
    QVERIFY(link->text().contains(QStringLiteral("官网&lt;b&gt;")));

    DebugCapture capture;
    emit link->linkActivated(url);
    QCOMPARE(DebugCapture::countSystemLines(capture.lines(), QLatin1Char('"') + logged + QLatin1Char('"')), 1);
    QVERIFY(!capture.text().contains(QStringLiteral("s3cret")));
    QCOMPARE(m_browser.opened, opened ? QList<QUrl>{QUrl(url)} : QList<QUrl>());
    QVERIFY(dialog.isVisible());
}

void tst_DialogAbout::linkWithoutABrowserShowsItsAddress_data()
{
    OpenerRow::addRows();
}

// The site's address carries nothing secret: where no browser starts, or the opener cannot open
// it, the message shows it for the user to copy, and the dialog keeps its focus. An opener that
// runs on is not told.
void tst_DialogAbout::linkWithoutABrowserShowsItsAddress()
{
    QFETCH(int, opener);
    if (!OpenerRow::skipped(opener).isEmpty())
        QSKIP(qPrintable(OpenerRow::skipped(opener)));
    const QString url = QStringLiteral("http://www.example.com/a?b=1&c=2");
    QVERIFY(setConfig(QStringLiteral("website_url"), url));
    DialogAbout dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog, TestBound::remainingMs()));
    QWidget *const focus = QApplication::focusWidget();
    QVERIFY(focus && focus->window() == &dialog);

    OpenerRow row(opener, &m_browser);
    QVERIFY(row.isValid());
    DebugCapture capture;
    emit dialog.findChild<QLabel *>(QStringLiteral("labelWebsite"))->linkActivated(url);
    if (row.told()) {
        // Answered once it has the focus, on its button, as the user answers it.
        KOV_TRY_VERIFY(dialog.findChild<QMessageBox *>());
        const QPointer<QMessageBox> box = dialog.findChild<QMessageBox *>();
        KOV_TRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(box->button(QMessageBox::Ok)));
        DialogAnswerer answerer;
        answerer.setScreenshotLibrary(QStringLiteral("KOVMain"));
        QString details;
        answerer.setInspector([&details](QWidget *box) { details = qobject_cast<QMessageBox *>(box)->detailedText(); });
        answerer.pressButton(QDialogButtonBox::Ok, QStringLiteral("no-browser-link"));
        KOV_TRY_COMPARE(answerer.answered(), 1);
        QCOMPARE(answerer.seenTitles(), QStringList{"提示"});
        QCOMPARE(answerer.seenTexts(), QStringList{"无法打开浏览器，请设置系统的默认浏览器后重试，或将下面的地址复制到浏览器中打开："});
        QCOMPARE(details, url);
        KOV_TRY_VERIFY(!box);
    } else {
        DialogAnswerer answerer;
        row.runOn(&dialog, capture);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(answerer.answered(), 0);
    }
    QVERIFY(dialog.isVisible());
    KOV_TRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget *>(&dialog));
    KOV_TRY_COMPARE(QApplication::focusWidget(), focus);
}

void tst_DialogAbout::refreshReportsBothServices_data()
{
    QTest::addColumn<bool>("workbenchUp");
    QTest::addColumn<QString>("text");
    QTest::newRow("both answer") << true << "配置信息更新成功！";
    QTest::newRow("workbench service down") << false << "配置信息未更新成功，请重试！";
}

void tst_DialogAbout::refreshReportsBothServices()
{
    QFETCH(bool, workbenchUp);
    QFETCH(QString, text);
    const QString version = QStringLiteral("hv-7.8.6");
    const QString vornSignature = md5(version + KOVDataBase::getAuthCodeSyspara());
    const QString ssoSignature = md5(version + KOVDataBase::getAuthCodeSeg());
    if (workbenchUp)
        m_server->answerReturn(QStringLiteral("GetSysParam"), QStringLiteral("authCode"), vornSignature,
                               reply(1, QStringLiteral(",\"rs\":{\"ZxshPnumMaxSize\":\"9\"}")));
    m_server->answerReturn(QStringLiteral("GetSysParam"), QStringLiteral("authCode"), ssoSignature,
                           reply(1, QStringLiteral(",\"heartBeatTime\":\"15\"")));
    QVERIFY(KOVDataBase::updateSrvParam(QStringLiteral("vorn2"), {{QStringLiteral("old"), QStringLiteral("1")}}));

    DialogAbout dialog;
    dialog.show();
    DialogAnswerer answerer;
    answerer.setScreenshotLibrary(QStringLiteral("KOVMain"));
    answerer.pressButton(QDialogButtonBox::Ok, workbenchUp ? QStringLiteral("refreshed") : QStringLiteral("refresh-failed"));
    QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("pushButtonUpdateConfig")), Qt::LeftButton);
    QCOMPARE(answerer.seenTitles(), QStringList{"提示"});
    QCOMPARE(answerer.seenTexts(), QStringList{text});
    QCOMPARE(dialog.cursor().shape(), Qt::ArrowCursor);
    QCOMPARE(KOVDataBase::getSrvParam(QStringLiteral("sso")).value(QStringLiteral("heartBeatTime")), QStringLiteral("15"));
    QCOMPARE(KOVDataBase::getSrvParam(QStringLiteral("vorn2")).contains(QStringLiteral("old")), !workbenchUp);
}

void tst_DialogAbout::backupButtonOpensTheBackupDialog()
{
    DialogAbout dialog;
    dialog.show();
    DialogAnswerer answerer;
    QString opened;
    answerer.handle([&opened](QWidget *backup) {
        opened = QString::fromLatin1(backup->metaObject()->className());
        static_cast<QDialog *>(backup)->reject();
    });
    QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("pushButtonDb")), Qt::LeftButton);
    QCOMPARE(opened, QStringLiteral("DialogDbBackupAndRecovery"));
    QVERIFY(dialog.isVisible());
}

KOV_WIDGET_TEST_MAIN(tst_DialogAbout)
#include "tst_DialogAbout.moc"
