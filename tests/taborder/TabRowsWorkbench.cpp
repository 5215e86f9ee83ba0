/*
 * Lists the Tab chains of the workbench page FormVorn and its dialogs, plus the shared
 * DialogSelectSegment2. Before the rows, the segment table is trimmed, an empty client
 * configuration is stored and a SOAP test server is started whose three segment methods all get
 * one reply. FormVorn is walked empty and with numbers in both lists, where the two list views
 * join the chain. DialogSelectSegment2 is walked as built and with a city chosen, where the walk
 * starts at its table and wraps back to treeView.
 */
#include "TabRow.h"

#include <workbench/DialogExportBatchSet_p.h>
#include <workbench/DialogFileCompare_p.h>
#include <workbench/DialogInputNumSeg_p.h>
#include <workbench/DialogPreFile_p.h>
#include <workbench/DialogSelectSegment_p.h>
#include <workbench/DialogSetComboFilter_p.h>
#include <workbench/DialogSetExportRegionType_p.h>
#include <workbench/DialogSetExtractMethod_p.h>
#include <workbench/DialogSetSegment_p.h>
#include <workbench/DialogSetTypeFilter_p.h>
#include <workbench/DialogSetValueFilter_p.h>
#include <workbench/FormVorn.h>

#include <database/KOVDataBase.h>
#include <shared/segments/DialogSelectSegment2.h>

#include "SegmentTestHelpers.h"

#include <SoapTestServer.h>
#include <SqlTestHelpers.h>
#include <TestBound.h>

#include <QApplication>
#include <QClipboard>
#include <QListView>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeView>
#include <QtTest>

#include <memory>

namespace {

using TabRows::chain;
using TabRows::make;

// Numbers in both lists: pasted into the source, all moved down, pasted again.
void fillBothLists(QWidget *page)
{
    // Three numbers, one per line; each click on pastePB puts them into the source list.
    QApplication::clipboard()->setText(QStringLiteral("13800000001\n13800000002\n13900000003\n"));
    auto *source = page->findChild<QListView *>(QStringLiteral("sourceNumbersView"));
    auto *target = page->findChild<QListView *>(QStringLiteral("destListView"));
    QVERIFY(source && target);
    QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("pastePB")), Qt::LeftButton);
    // The code waits for the source view to show, which it does once it holds numbers, so the
    // paste has landed before the next click.
    KOV_TRY_VERIFY(source->isVisible());
    QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("downAllPB")), Qt::LeftButton);
    // downAllPB moves every number to the target, so the target view shows and the emptied source
    // view hides.
    KOV_TRY_VERIFY(target->isVisible() && !source->isVisible());
    // A second paste refills the source, so both lists hold numbers and both views take part in
    // the chain.
    QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("pastePB")), Qt::LeftButton);
    KOV_TRY_VERIFY(source->isVisible());
    // The clicks may move the focus, so it goes back to importFilePB, the chain's first name,
    // where the walk starts.
    page->findChild<QPushButton *>(QStringLiteral("importFilePB"))->setFocus(Qt::TabFocusReason);
}

// The segment dialog with a city's rows in its table, the focus on the table.
void chooseCity(QWidget *dialog)
{
    // The tree picks the city and the table then lists that city's rows.
    auto *tree = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
    auto *table = dialog->findChild<QTableWidget *>(QStringLiteral("tableWidget"));
    // 深圳 is the city whose segments the trim in tabRows keeps whole, so its rows are all in the
    // table.
    const QModelIndex city = SegmentTest::cityIndex(tree->model(), QStringLiteral("深圳"));
    QVERIFY(city.isValid());
    SegmentTest::clickIndex(tree, city);
    // The rows load after the click; the wait ends when the tree is enabled again and the table
    // holds more than one row.
    KOV_TRY_VERIFY(tree->isEnabled() && table->rowCount() > 1);
    // A click on row 0 gives the table the focus, checked by the QCOMPARE, so the walk starts at
    // tableWidget as this row's chain says.
    SegmentTest::clickRow(table, 0);
    QCOMPARE(QApplication::focusWidget(), table);
    // Control+Tab walks no cell either.
    const QModelIndex current = table->currentIndex();
    // The current index is taken before the key, so a move of even one cell fails the next
    // QCOMPARE.
    QTest::keyClick(table, Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(table->currentIndex(), current);
}

} // namespace

// The database trim, the stored configuration and the server are set up once for the whole
// program.
QVector<TabRow> tabRows()
{
    // The segment dialog reads a city's rows by a scan of the whole segment table: one
    // segment in eight keeps it short. Its update finds nothing new.
    SqlTest::exec(QStringLiteral("delete from num.MSEG where rowid%8<>0 and city<>'深圳'"));
    if (!KOVDataBase::updateClientConfig({}, QStringLiteral("127.0.0.1"), QStringLiteral("86")))
        QTest::qFail("an arrangement was not stored", __FILE__, __LINE__);
    // The rows' dialogs keep the server.
    const auto server = std::make_shared<SoapTestServer>();
    // The port goes into KOV_SERVICE_PORT before any row is built, so the dialogs' services are
    // answered by this server.
    qputenv("KOV_SERVICE_PORT", QByteArray::number(server->port()));
    // Each of the three segment methods gets the same reply, SegmentTest::reply(0).
    for (const char *method : {"DlDySegInfo", "chkBaseSegVersion", "DlBaseSegInfo"})
        server->answerReturn(QLatin1String(method), SegmentTest::reply(0));
    // The lambda holds a copy of the shared pointer, so the server lives as long as the build of
    // either DialogSelectSegment2 row; each call makes a fresh dialog.
    const auto segmentDialog = [server] { return new DialogSelectSegment2; };

    // DialogFileCompare, DialogPreFile and the first DialogSelectSegment2 row list in quietEnter
    // their path fields, where Enter must open nothing. In enterPresses they list every button of
    // their chain, so each button must take Enter itself. FormVorn's first chain is the main
    // window's chain without the tool bar.
    return {
        {QStringLiteral("FormVorn"), TabRows::makePage<FormVorn>(),
         chain("importFilePB pushButtonHelpme sortPB noorderPB removeDuplicatesPB blacklistPB "
               "removeNotPhonePB copyPB pastePB clearoriPB comparePB "
               "upByValuePB downByValuePB upByComboPB downByComboPB upByTypePB downByTypePB "
               "upAllPB downAllPB "
               "sort2PB dissort2PB blacklist2PB removeDuplicate2PB pushButtonCopy2 cleardestPB "
               "destRB exportBySegmentPB exportByTimesPB exportByRegionPB exportByCorpPB "
               "exportByBatchPB exportByALLPB")},
        {QStringLiteral("FormVorn with numbers"), TabRows::makePage<FormVorn>(),
         chain("importFilePB pushButtonHelpme sortPB noorderPB removeDuplicatesPB blacklistPB "
               "removeNotPhonePB copyPB pastePB clearoriPB comparePB "
               "sourceNumbersView "
               "upByValuePB downByValuePB upByComboPB downByComboPB upByTypePB downByTypePB "
               "upAllPB downAllPB "
               "destListView "
               "sort2PB dissort2PB blacklist2PB removeDuplicate2PB pushButtonCopy2 cleardestPB "
               "destRB exportBySegmentPB exportByTimesPB exportByRegionPB exportByCorpPB "
               "exportByBatchPB exportByALLPB"), fillBothLists},
        {QStringLiteral("DialogExportBatchSet"), make<DialogExportBatchSet>(),
         chain("quatityEdit "
               "buttonBox/取消")},
        {QStringLiteral("DialogFileCompare"), make<DialogFileCompare>(),
         chain("primaryEdit primaryPB "
               "augEdit augPB "
               "export2PB export3PB "
               "listWidget1 "
               "addFilePB delFilePB "
               "integrationPB "
               "listWidget2 "
               "joinButton "
               "exportDirEdit setDirPB"), {},
         {QStringLiteral("primaryEdit"), QStringLiteral("augEdit")},
         chain("primaryPB augPB export2PB export3PB addFilePB delFilePB integrationPB joinButton setDirPB")},
        {QStringLiteral("DialogInputNumSeg"), make<DialogInputNumSeg>(),
         chain("numsegEdit "
               "buttonBox/取消")},
        {QStringLiteral("DialogPreFile"), make<DialogPreFile>(),
         chain("lineEdit pushButtonLoadFile "
               "plainTextEdit pushButtonReplace1 "
               "pushButtonOK "
               "pushButtonCancel"), {}, {QStringLiteral("lineEdit")},
         chain("pushButtonLoadFile pushButtonReplace1 pushButtonOK pushButtonCancel")},
        {QStringLiteral("DialogSelectSegment"), make<DialogSelectSegment>(),
         chain("treeView allRB "
               "startEdit endEdit "
               "segmentListView "
               "buttonBox/确定 buttonBox/取消")},
        {QStringLiteral("DialogSetComboFilter"), make<DialogSetComboFilter>(),
         chain("speciCB "
               "xxxCB "
               "morexCB "
               "lastaaaCB "
               "lastaaaaCB "
               "aaaaaCB "
               "aaaaaaCB "
               "lastababCB "
               "lastaabbCB "
               "lastabcdCB "
               "abcdeCB "
               "abcdefCB "
               "abcdefgCB "
               "buttonBox/取消")},
        {QStringLiteral("DialogSetExportRegionType"), make<DialogSetExportRegionType>(),
         chain("byProvinceRB "
               "buttonBox/确定 buttonBox/取消")},
        {QStringLiteral("DialogSetExtractMethod"), make<DialogSetExtractMethod>(),
         chain("fromFileRB "
               "buttonBox/确定 buttonBox/取消")},
        {QStringLiteral("DialogSetSegment"), make<DialogSetSegment>(),
         chain("spinBox "
               "buttonBox/确定 buttonBox/取消")},
        {QStringLiteral("DialogSetTypeFilter"), make<DialogSetTypeFilter>(),
         chain("cmccRB "
               "buttonBox/取消")},
        {QStringLiteral("DialogSetValueFilter"), make<DialogSetValueFilter>(),
         chain("digi2Edit digi3Edit digi4Edit digi5Edit digi6Edit digi7Edit digi8Edit digi9Edit "
               "digi10Edit digi11Edit "
               "buttonBox/确定 buttonBox/取消")},
        {QStringLiteral("DialogSelectSegment2"), segmentDialog,
         chain("treeView allRB startEdit "
               "tableWidget "
               "pushButtonClear pushButtonAppend pushButtonClose"), {},
         {QStringLiteral("startEdit")}, chain("pushButtonClear pushButtonAppend pushButtonClose")},
        {QStringLiteral("DialogSelectSegment2 with a city"), segmentDialog,
         chain("tableWidget "
               "pushButtonClear pushButtonAppend pushButtonClose "
               "treeView allRB startEdit"), chooseCity},
    };
}
