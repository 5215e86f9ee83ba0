/*
 * Tests FormShkjHotArea against a SoapTestServer that answers GetHotAreaUpdateInfo with canned
 * records. The database fixture opens once for the run, and each test function gets a fresh
 * server. Each test builds the tab and calls setAccountInfo, which sends the fetch and fills the
 * "tableWidget" child before it returns. The tests then read the table: two hot areas share a row,
 * with the left half from column 0 and the right half from column 6. They check its sort order,
 * cells, cell widgets and the rowButtonClicked payloads, then the placeholder shown on a refused
 * fetch and the refusal dialog when signed off.
 */
#include <selfselect/FormShkjHotArea_p.h>

#include "ZxshService.h"

#include <DbTestFixture.h>
#include <DebugCapture.h>
#include <DialogAnswerer.h>
#include <Screenshot.h>
#include <WidgetTest.h>

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QtTest>

#include <memory>

using ZxshService::Row;

namespace {

// The hot-area request carries this row's ssohash as its only value, as twoHotAreasPerRow checks
// with lastValues.
const Row Account{{"usercode", "u1"}, {"ssohash", "HASH-4a"}};
// hotAreas reads this list with at(i), so it supports at most five hot areas.
const QStringList Provinces{"安徽", "北京", "福建", "广东", "河北"};

// Hot area i: province Provinces[i], city "城<i>". The row map lists the record sent last
// first, so the records go out from the last hot area to the first.
QString hotAreas(int count, const QString &updateTime = "3")
{
    // Counting down puts the record of hot area count-1 first; updatenum is 100 plus the index, so
    // area 1 carries 101.
    QList<Row> rows;
    for (int i = count - 1; i >= 0; --i)
        rows << Row{{"province", Provinces.at(i)}, {"city", QString("城%1").arg(i)}, {"updatetime", updateTime},
                    {"updatenum", QString::number(100 + i)}};
    return ZxshService::records(rows);
}

} // namespace

class tst_FormShkjHotArea : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void twoHotAreasPerRow_data();
    void twoHotAreasPerRow();
    void cellsAndButtons();
    void refreshSortsByTheFirstColumnAgain();
    void refusedFetchShowsNoData();

private:
    // The child is looked up by object name on every call, so the helper also sees a table rebuilt
    // after a refresh.
    QTableWidget *table(FormShkjHotArea &tab) { return tab.findChild<QTableWidget *>("tableWidget"); }
    // The hot area shown in a half: its city's raw value, "-" without one.
    QString half(FormShkjHotArea &tab, int row, int firstColumn);

    std::unique_ptr<DbTestFixture> m_database;
    std::unique_ptr<SoapTestServer> m_server;
};

void tst_FormShkjHotArea::initTestCase()
{
    m_database = std::make_unique<DbTestFixture>();
    QVERIFY(m_database->isOpen());
}

void tst_FormShkjHotArea::init()
{
    m_server = std::make_unique<SoapTestServer>();
    QVERIFY(ZxshService::pointAt(*m_server));
}

void tst_FormShkjHotArea::cleanup()
{
    m_server.reset();
}

QString tst_FormShkjHotArea::half(FormShkjHotArea &tab, int row, int firstColumn)
{
    const QTableWidgetItem *city = table(tab)->item(row, firstColumn + 1);
    // The UserRole data holds the raw city "城<i>", and mid(1) drops its first character: "城3"
    // gives "3". An empty half has no item and reads "-".
    return city ? city->data(Qt::UserRole).toString().mid(1) : QString("-");
}

void tst_FormShkjHotArea::twoHotAreasPerRow_data()
{
    QTest::addColumn<int>("count");
    // With five areas the odd one fills the right half of a third row whose left half stays empty,
    // as in "-|4".
    QTest::addColumn<QStringList>("rows"); // "left|right" by hot-area index
    QTest::newRow("4") << 4 << QStringList{"0|2", "1|3"};
    QTest::newRow("5") << 5 << QStringList{"0|2", "1|3", "-|4"};
    QTest::newRow("1") << 1 << QStringList{"-|0"};
}

void tst_FormShkjHotArea::twoHotAreasPerRow()
{
    QFETCH(int, count);
    QFETCH(QStringList, rows);
    // The answer must be registered before setAccountInfo, because the fetch runs inside that
    // call.
    m_server->answerReturn("GetHotAreaUpdateInfo", hotAreas(count));
    FormShkjHotArea tab;
    tab.setAccountInfo(Account);
    QCOMPARE(ZxshService::lastValues(*m_server, "GetHotAreaUpdateInfo"), QStringList{"HASH-4a"});
    QStringList shown;
    for (int row = 0; row < table(tab)->rowCount(); ++row) {
        shown << half(tab, row, 0) + "|" + half(tab, row, 6);
        QCOMPARE(table(tab)->rowHeight(row), 28);
    }
    // Sorted by the left province in the header's order, descending at first (a row without a
    // left half last): both halves of a row stay together.
    QStringList expected = rows;
    const auto province = [](const QString &row) {
        return row.startsWith('-') ? QString(QChar(0xffff)) : Provinces.at(row.left(1).toInt());
    };
    // Rows without a left half sort after all others, and the rest sort by left province,
    // descending by QString comparison. For five areas "-|4" therefore stays last.
    std::sort(expected.begin(), expected.end(),
              [&](const QString &a, const QString &b) {
                  if (a.startsWith('-') || b.startsWith('-'))
                      return !a.startsWith('-') && b.startsWith('-');
                  return province(a) > province(b);
              });
    QCOMPARE(shown, expected);
    // Only the five-area case has a half-empty row, so the screenshot is taken there.
    if (count == 5) {
        tab.resize(760, 300);
        Screenshot::save(&tab, "kovzxsh");
    }
}

void tst_FormShkjHotArea::cellsAndButtons()
{
    // All three update times show the same label, while UserRole keeps the raw value that was
    // sent.
    for (const QString updateTime : {"3", "30", "200"}) {
        m_server->answerReturn("GetHotAreaUpdateInfo", hotAreas(2, updateTime));
        FormShkjHotArea tab;
        tab.setAccountInfo(Account);
        QCOMPARE(table(tab)->item(0, 9)->text(), QString("1天內"));
        QCOMPARE(table(tab)->item(0, 9)->data(Qt::UserRole).toString(), updateTime);
        // With two areas, row 0 holds area 0 on the left and area 1 on the right. Column 7 is the
        // right half's province plus city, and column 8 is its updatenum label (100 + 1).
        QCOMPARE(table(tab)->item(0, 7)->text(), QString("北京城1"));
        QCOMPARE(qobject_cast<QLabel *>(table(tab)->cellWidget(0, 8))->text(), QString("共<font color=red>101</font>条"));
        QSignalSpy clicked(&tab, &FormShkjHotArea::rowButtonClicked);
        // The right button is clicked before the left, so the order of the spy's entries shows
        // which half each button belongs to.
        qobject_cast<QPushButton *>(table(tab)->cellWidget(0, 11))->click();
        qobject_cast<QPushButton *>(table(tab)->cellWidget(0, 5))->click();
        QCOMPARE(clicked.size(), 2);
        QCOMPARE(clicked.at(0), (QVariantList{"HOTAREA", "北京-城1"}));
        QCOMPARE(clicked.at(1), (QVariantList{"HOTAREA", "安徽-城0"}));
    }
}

void tst_FormShkjHotArea::refreshSortsByTheFirstColumnAgain()
{
    m_server->answerReturn("GetHotAreaUpdateInfo", hotAreas(4));
    FormShkjHotArea tab;
    tab.setAccountInfo(Account);
    // The user sorts by the right half's region, ascending.
    table(tab)->sortByColumn(7, Qt::AscendingOrder);
    // The refresh fetches the same four areas again and resets the sort to column 0, whatever
    // column the user chose.
    tab.findChild<QPushButton *>("pushButton")->click();
    // Sorted by the left province again, in the order the header shows.
    QCOMPARE(table(tab)->horizontalHeader()->sortIndicatorSection(), 0);
    QCOMPARE(table(tab)->horizontalHeader()->sortIndicatorOrder(), Qt::AscendingOrder);
    QVERIFY(table(tab)->item(0, 0)->text() < table(tab)->item(1, 0)->text());
    // For four areas the pairs are "0|2" and "1|3", so each right index is its left index plus
    // two, whichever row comes first.
    for (int row = 0; row < 2; ++row)
        QCOMPARE(half(tab, row, 6).toInt(), half(tab, row, 0).toInt() + 2);
}

void tst_FormShkjHotArea::refusedFetchShowsNoData()
{
    m_server->answerReturn("GetHotAreaUpdateInfo", ZxshService::failure("维护中"));
    DebugCapture capture;
    FormShkjHotArea tab;
    tab.setAccountInfo(Account);
    // A refused fetch leaves a disabled table of eight placeholder rows, with the placeholder text
    // in column 5 of row 4.
    QCOMPARE(table(tab)->rowCount(), 8);
    QVERIFY(!table(tab)->isEnabled());
    QCOMPARE(table(tab)->item(4, 5)->text(), QString("暂无信息"));
    QCOMPARE(DebugCapture::countSystemLines(capture.lines(), "RespGetHotAreaUpdateInfo \"维护中\""), 1);

    // An empty row signs the user off, so the refresh below must be refused.
    tab.setAccountInfo({});
    DialogAnswerer answerer;
    // The answer is queued before the click, because the click shows the dialog before it returns.
    answerer.pressButton(QDialogButtonBox::Ok);
    tab.findChild<QPushButton *>("pushButton")->click();
    QCOMPARE(answerer.seenTexts(), QStringList{"您现在还没有登录系统，请登录后再操作！"});
    // Only the first fetch reached the server; the signed-off refresh sent nothing.
    QCOMPARE(m_server->requests().size(), 1);
}

KOV_WIDGET_TEST_MAIN(tst_FormShkjHotArea)
#include "tst_FormShkjHotArea.moc"
