/*
 * Tests that the command panel opens the segment-selection dialog preset from a row's type and
 * data, relays the dialog's order and reservation signals, and logs a line when destroyed. One
 * database fixture serves the whole run. `init` gives each test a fresh SOAP test server, points
 * the service at it and scripts replies to the three service methods the panel and dialog call;
 * `cleanup` drops the server. Each test registers a `DialogAnswerer` handler that works the dialog
 * while it is modal, then triggers the panel. Afterwards it checks the recorded requests, the
 * spied signals or the captured debug lines.
 */
#include <selfselect/DialogSelectSegment_p.h>
#include <selfselect/FormCommandArea_p.h>

#include "PackArchive.h"
#include "ZxshService.h"

#include <database/KOVDataBase.h>

#include <DbTestFixture.h>
#include <DebugCapture.h>
#include <DialogAnswerer.h>
#include <Screenshot.h>
#include <TestBound.h>
#include <WidgetTest.h>

#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTreeView>
#include <QtTest>

#include <memory>

using ZxshService::Row;

namespace {

// Signed-on account for every test; its ssohash "HASH-77" is expected as the last value of each
// GetPackRealPnumInfo request.
const Row Account{{"usercode", "u1"}, {"ssohash", "HASH-77"}};

// Gives the dialog time to finish loading before a handler reads its preset, and returns whether
// the wait succeeded.
bool waitForTree(QWidget *dialog)
{
    QTreeView *tree = dialog->findChild<QTreeView *>("treeView");
    return TestBound::waitUntil([tree] { return tree->isEnabled(); });
}

} // namespace

class tst_FormCommandArea : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void rowButtonsPresetTheDialog_data();
    void rowButtonsPresetTheDialog();
    void ordersAreRelayedWhileTheDialogIsOpen_data();
    void ordersAreRelayedWhileTheDialogIsOpen();
    void reservationIsRelayedOnce_data();
    void reservationIsRelayedOnce();
    void destructorLine();

private:
    // Opened once in `initTestCase` and kept for the whole run.
    std::unique_ptr<DbTestFixture> m_database;
    // Recreated in `init`, so each test starts with no recorded requests.
    std::unique_ptr<SoapTestServer> m_server;
};

void tst_FormCommandArea::initTestCase()
{
    m_database = std::make_unique<DbTestFixture>();
    QVERIFY(m_database->isOpen());
}

void tst_FormCommandArea::init()
{
    m_server = std::make_unique<SoapTestServer>();
    // Points the service at this server; the replies below only matter once that has succeeded.
    QVERIFY(ZxshService::pointAt(*m_server));
    m_server->answerReturn("GetPackRealPnumInfo", PackArchive::packs("广东", "深圳", 4));
    m_server->answerReturn("GetUserZXSHServiceInfo", R"({"rtnCode":1})");
    m_server->answerReturn("SubmitHmyy", R"({"rtnCode":1})");
}

void tst_FormCommandArea::cleanup()
{
    m_server.reset();
}

void tst_FormCommandArea::rowButtonsPresetTheDialog_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("data");
    QTest::addColumn<QStringList>("query"); // province, city of the query; empty for none
    QTest::addColumn<QString>("period");
    QTest::addColumn<QString>("carrier");
    QTest::addColumn<QString>("line");
    // A task row's data holds four dash-separated parts: the period selects radioButton30 and the
    // carrier cmccRB, and one system line lists all four parts.
    QTest::newRow("task row") << "FREE" << "广东-深圳-30-1" << QStringList{"广东", "深圳"} << "radioButton30"
                              << "cmccRB" << R"(("广东", "深圳", "30", "1"))";
    // Hot-area and reservation rows preset only the region, so period and carrier keep their
    // defaults and nothing is logged.
    QTest::newRow("hot area") << "HOTAREA" << "广东-深圳" << QStringList{"广东", "深圳"} << "radioButton7"
                              << "allRB" << QString();
    QTest::newRow("reservation") << "RESERVE" << "广东-深圳" << QStringList{"广东", "深圳"} << "radioButton7"
                                 << "allRB" << QString();
    // With an empty city ("北京-"), no city is preset and the service is never queried.
    QTest::newRow("empty city") << "HOTAREA" << "北京-" << QStringList() << "radioButton7" << "allRB" << QString();
    // An unknown type presets nothing, even with a full task-row data string.
    QTest::newRow("other type") << "OTHER" << "广东-深圳-30-1" << QStringList() << "radioButton7" << "allRB"
                                << QString();
}

void tst_FormCommandArea::rowButtonsPresetTheDialog()
{
    QFETCH(QString, type);
    QFETCH(QString, data);
    QFETCH(QStringList, query);
    QFETCH(QString, period);
    QFETCH(QString, carrier);
    QFETCH(QString, line);
    FormCommandArea panel;
    panel.setAccountInfo(Account);
    DebugCapture capture;
    DialogAnswerer answerer;
    bool opened = false;
    answerer.handle([&](QWidget *dialog) {
        // Records whether the modal window is the segment dialog; the check after
        // `onRowButtonClicked` relies on it.
        opened = qobject_cast<DialogSelectSegment *>(dialog);
        QVERIFY(waitForTree(dialog));
        QVERIFY(dialog->findChild<QRadioButton *>(period)->isChecked());
        QVERIFY(dialog->findChild<QRadioButton *>(carrier)->isChecked());
        const QModelIndex current = dialog->findChild<QTreeView *>("treeView")->currentIndex();
        // Without a preset no city is current (the view may make a province current).
        QCOMPARE(current.parent().isValid() ? current.data().toString() : QString(), query.value(1));
        // Closing ends the dialog's modal run, so `onRowButtonClicked` can return to the checks
        // below.
        dialog->findChild<QPushButton *>("pushButtonClose")->click();
    });
    panel.onRowButtonClicked(type, data);
    QVERIFY(opened);
    // With a preset, the last request carries the province, the city and the hash, for example
    // {"广东", "深圳", "HASH-77"}; without one there must be no request at all.
    if (query.isEmpty())
        QCOMPARE(ZxshService::count(*m_server, "GetPackRealPnumInfo"), 0);
    else
        QCOMPARE(ZxshService::lastValues(*m_server, "GetPackRealPnumInfo"), query + QStringList{"HASH-77"});
    // A task row logs exactly one system line equal to the expected text; the other rows log none.
    QCOMPARE(DebugCapture::countSystemLines(capture.lines(), line), line.isEmpty() ? 0 : 1);
}

void tst_FormCommandArea::ordersAreRelayedWhileTheDialogIsOpen_data()
{
    QTest::addColumn<bool>("rowPath");
    QTest::newRow("button") << false;
    QTest::newRow("row") << true;
}

void tst_FormCommandArea::ordersAreRelayedWhileTheDialogIsOpen()
{
    QFETCH(bool, rowPath);
    FormCommandArea panel;
    panel.setAccountInfo(Account);
    QSignalSpy ordered(&panel, &FormCommandArea::zxshDownDataUpdated);
    QSignalSpy reserved(&panel, &FormCommandArea::zxshReserveDataUpdated);
    DialogAnswerer answerer;
    int whileOpen = -1;
    answerer.handle([&](QWidget *dialog) {
        // The signal fires twice while the dialog is still modal, and `whileOpen` checks that the
        // panel relayed both at once rather than after the dialog closed.
        QMetaObject::invokeMethod(dialog, "zxshDownDataUpdated");
        QMetaObject::invokeMethod(dialog, "zxshDownDataUpdated");
        whileOpen = ordered.size();
        QVERIFY(waitForTree(dialog));
        dialog->close();
    });
    if (rowPath)
        panel.onRowButtonClicked("HOTAREA", "广东-深圳");
    else
        panel.findChild<QPushButton *>("pushButtonFree")->click();
    // Two orders relayed during the dialog, none added afterwards, and no reservation mixed in.
    QCOMPARE(whileOpen, 2);
    QCOMPARE(ordered.size(), 2);
    QCOMPARE(reserved.size(), 0);
}

void tst_FormCommandArea::reservationIsRelayedOnce_data()
{
    QTest::addColumn<bool>("rowPath");
    QTest::addColumn<int>("whileClosing");
    QTest::newRow("button") << false << 0;
    QTest::newRow("row") << true << 1;
}

void tst_FormCommandArea::reservationIsRelayedOnce()
{
    QFETCH(bool, rowPath);
    QFETCH(int, whileClosing);
    FormCommandArea panel;
    panel.setAccountInfo(Account);
    // Fixed size so the saved screenshot is repeatable.
    panel.resize(738, 146);
    Screenshot::save(&panel, "kovzxsh");
    QSignalSpy reserved(&panel, &FormCommandArea::zxshReserveDataUpdated);
    DialogAnswerer answerer;
    int duringExec = -1;
    answerer.handle([&](QWidget *widget) {
        auto *dialog = qobject_cast<DialogSelectSegment *>(widget);
        QVERIFY(dialog);
        // On the button path the dialog opens with no region, so the test sets one; the row path
        // presets it from "广东-深圳".
        if (!rowPath)
            dialog->setRegion("广东", "深圳");
        QVERIFY(waitForTree(dialog));
        // The order click raises two message boxes in turn, answered Yes and then Ok; `answered()`
        // confirms both appeared.
        DialogAnswerer boxes;
        boxes.pressButton(QDialogButtonBox::Yes);
        boxes.pressButton(QDialogButtonBox::Ok);
        dialog->findChild<QPushButton *>("pushButtonOrder")->click();
        QCOMPARE(boxes.answered(), 2);
        // The row path relays the reservation while the dialog is still open (1); the button path
        // relays it only after the dialog returns (0). Either way exactly one is relayed and
        // SubmitHmyy is called once.
        duringExec = reserved.size();
    });
    if (rowPath)
        panel.onRowButtonClicked("RESERVE", "广东-深圳");
    else
        panel.findChild<QPushButton *>("pushButtonFree")->click();
    QCOMPARE(duringExec, whileClosing);
    QCOMPARE(reserved.size(), 1);
    QCOMPARE(ZxshService::count(*m_server, "SubmitHmyy"), 1);
}

void tst_FormCommandArea::destructorLine()
{
    DebugCapture capture;
    // Constructs and deletes directly so the destructor's system line falls inside the capture.
    delete new FormCommandArea;
    QCOMPARE(DebugCapture::countSystemLines(capture.lines(), "FormCommandArea Destroyed."), 1);
}

KOV_WIDGET_TEST_MAIN(tst_FormCommandArea)
#include "tst_FormCommandArea.moc"
