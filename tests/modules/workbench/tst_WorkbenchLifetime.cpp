#include <workbench/FormVorn.h>

#include <DbTestFixture.h>
#include <DialogAnswerer.h>
#include <TestBound.h>
#include <WidgetTest.h>

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include <functional>

// The workbench page deleted while one of its dialogs, or a dialog of its file comparison,
// is open (the window closes under it): the dialogs go with the page, nothing is done for it
// afterwards and nothing crashes.
class tst_WorkbenchLifetime : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void pageDeletedWhileItsDialogIsOpen_data();
    void pageDeletedWhileItsDialogIsOpen();

private:
    DbTestFixture m_db;
};

void tst_WorkbenchLifetime::initTestCase()
{
    QVERIFY(m_db.isOpen());
}

void tst_WorkbenchLifetime::pageDeletedWhileItsDialogIsOpen_data()
{
    QTest::addColumn<QByteArray>("slot");
    QTest::addColumn<int>("accepted"); // dialogs accepted before the one the page goes under
    QTest::addColumn<QByteArray>("inner"); // a button of the comparison dialog that opens a file dialog
    QTest::newRow("number file choice") << QByteArray("onImportNumFileActionTriggered") << 0 << QByteArray();
    QTest::newRow("segment file choice") << QByteArray("onImportSegFileActionTriggered") << 0 << QByteArray();
    QTest::newRow("export file choice") << QByteArray("on_exportByALLPB_clicked") << 0 << QByteArray();
    QTest::newRow("export options") << QByteArray("on_exportByBatchPB_clicked") << 0 << QByteArray();
    QTest::newRow("export file choice after the options") << QByteArray("on_exportByBatchPB_clicked") << 1
                                                          << QByteArray();
    QTest::newRow("comparison") << QByteArray("on_comparePB_clicked") << 0 << QByteArray();
    QTest::newRow("comparison's first file") << QByteArray("on_comparePB_clicked") << 0 << QByteArray("primaryPB");
    QTest::newRow("comparison's file list") << QByteArray("on_comparePB_clicked") << 0 << QByteArray("addFilePB");
    QTest::newRow("comparison's folder") << QByteArray("on_comparePB_clicked") << 0 << QByteArray("setDirPB");
}

void tst_WorkbenchLifetime::pageDeletedWhileItsDialogIsOpen()
{
    QFETCH(QByteArray, slot);
    QFETCH(int, accepted);
    QFETCH(QByteArray, inner);
    QPointer<FormVorn> page = new FormVorn;
    page->show();
    // Numbers to export.
    QApplication::clipboard()->setText(QStringLiteral("13912345678\n15000000001\n18611112222\n"));
    QTest::mouseClick(page->findChild<QPushButton *>("pastePB"), Qt::LeftButton);
    auto *count = page->findChild<QLabel *>("sourcecounterLabel");
    KOV_TRY_VERIFY(count->text().contains(QLatin1Char('3')));
    // The page is free again once its task's progress is gone.
    KOV_TRY_VERIFY(!page->findChild<QLabel *>("lblProgress")->isVisible());
    page->findChild<QRadioButton *>("sourceRb")->setChecked(true);

    DialogAnswerer answerer;
    for (int i = 0; i < accepted; ++i)
        answerer.handle([](QWidget *dialog) { static_cast<QDialog *>(dialog)->accept(); });
    const auto deletePage = [&page](QWidget *) { delete page.data(); };
    bool innerOpened = false;
    if (inner.isEmpty()) {
        answerer.handle(deletePage);
    } else {
        answerer.handle([&](QWidget *comparison) {
            // The answerer's own timer does not fire again while it handles this dialog.
            DialogAnswerer files;
            files.handle([&](QWidget *dialog) {
                innerOpened = true;
                deletePage(dialog);
            });
            comparison->findChild<QPushButton *>(inner.constData())->click();
        });
    }
    QVERIFY(QMetaObject::invokeMethod(page, slot.constData()));
    QVERIFY2(!page, qPrintable(answerer.seenTitles().join(QLatin1Char(','))));
    QCOMPARE(innerOpened, !inner.isEmpty());
    QTest::qWait(100);
    QCOMPARE(answerer.answered(), accepted + 1);
    // No refusal came instead of the dialog.
    QVERIFY(!answerer.seenTitles().contains(QStringLiteral("提示")));
    QVERIFY(!QApplication::activeModalWidget());
}

KOV_WIDGET_TEST_MAIN(tst_WorkbenchLifetime)
#include "tst_WorkbenchLifetime.moc"
