#include <abuse/FormWoolFinished.h>

#include <DebugCapture.h>
#include <Screenshot.h>
#include <WidgetTest.h>

#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QTableWidget>

#include <memory>

using Row = QMap<QString, QString>;

class tst_FormWoolFinished : public QObject
{
    Q_OBJECT

private slots:
    void formHasTheStatisticsPanel();
    void statisticsOfAClickedRow_data();
    void statisticsOfAClickedRow();
    void signingOutResetsTheStatistics();
    void destructorLogs();

private:
    // A row of counts as the table holds them: the texts as user data.
    static void putCounts(FormWoolFinished &tab, const QString &total, const QString &normal,
                          const QString &abnormal, const QString &unknown);
    static QString text(FormWoolFinished &tab, const char *name)
    {
        return tab.findChild<QLabel *>(name)->text();
    }
    static int width(FormWoolFinished &tab, const char *name)
    {
        return tab.findChild<QLabel *>(name)->maximumWidth();
    }
};

void tst_FormWoolFinished::putCounts(FormWoolFinished &tab, const QString &total, const QString &normal,
                                     const QString &abnormal, const QString &unknown)
{
    auto *table = tab.findChild<QTableWidget *>("tableWidget");
    table->setColumnCount(14);
    table->setRowCount(1);
    const QList<QPair<int, QString>> cells{{6, total}, {8, normal}, {9, abnormal}, {10, unknown}};
    for (const auto &cell : cells) {
        auto *item = new QTableWidgetItem(cell.second);
        item->setData(Qt::UserRole, cell.second);
        table->setItem(0, cell.first, item);
    }
}

void tst_FormWoolFinished::formHasTheStatisticsPanel()
{
    FormWoolFinished tab;
    QCOMPARE(tab.objectName(), QString("FormWoolFinished"));
    QCOMPARE(tab.size(), QSize(816, 571));
    QVERIFY(tab.findChild<QRadioButton *>("radioButtonAll")->isChecked());
    auto *group = tab.findChild<QGroupBox *>("groupBox");
    QCOMPARE(group->title(), QString("检测结果"));
    QCOMPARE(group->maximumHeight(), 90);
    auto *panel = tab.findChild<QWidget *>("widgetExactCheck");
    QCOMPARE(panel->minimumSize(), QSize(650, 14));
    QCOMPARE(panel->maximumSize(), QSize(650, 14));
    QCOMPARE(panel->property("class").toString(), QString("lowframe2"));
    QCOMPARE((QStringList{text(tab, "labelZc"), text(tab, "labelYc"), text(tab, "labelWz")}),
             (QStringList{"正常", "异常", "未知"}));
    for (const char *bar : {"labelBarZc", "labelBarYc", "labelBarWz"})
        QCOMPARE(width(tab, bar), 0);
}

void tst_FormWoolFinished::statisticsOfAClickedRow_data()
{
    QTest::addColumn<QStringList>("counts"); // hmzs, zcsl, ycsl, wzsl
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QList<int>>("widths");

    const QStringList reset{"正常", "异常", "未知"};
    QTest::newRow("a third normal") << QStringList{"3", "1", "", ""}
                                    << QStringList{"正常: 1 (33.3333%)", "异常: 0 (0%)", "未知: 0 (0%)"}
                                    << QList<int>{216, 0, 0};
    QTest::newRow("all normal") << QStringList{"8", "8", "0", "0"}
                                << QStringList{"正常: 8 (100%)", "异常: 0 (0%)", "未知: 0 (0%)"}
                                << QList<int>{650, 0, 0};
    QTest::newRow("mixed") << QStringList{"8", "2", "4", "2"}
                           << QStringList{"正常: 2 (25%)", "异常: 4 (50%)", "未知: 2 (25%)"}
                           << QList<int>{162, 325, 162};
    // More than the total is bad data; the bar stays in the panel.
    QTest::newRow("more normal than numbers") << QStringList{"3", "5", "0", "0"}
                                              << QStringList{"正常: 5 (166.667%)", "异常: 0 (0%)", "未知: 0 (0%)"}
                                              << QList<int>{650, 0, 0};
    QTest::newRow("no numbers") << QStringList{"0", "1", "1", "1"} << reset << QList<int>{0, 0, 0};
    QTest::newRow("total not a number") << QStringList{"abc", "1", "1", "1"} << reset << QList<int>{0, 0, 0};
}

void tst_FormWoolFinished::statisticsOfAClickedRow()
{
    QFETCH(QStringList, counts);
    QFETCH(QStringList, texts);
    QFETCH(QList<int>, widths);
    FormWoolFinished tab;
    tab.resize(816, 571);
    tab.show();
    // An earlier row's statistics are replaced.
    putCounts(tab, "4", "1", "1", "1");
    tab.on_tableWidget_cellClicked(0, 0);
    putCounts(tab, counts.at(0), counts.at(1), counts.at(2), counts.at(3));
    tab.on_tableWidget_cellClicked(0, 3);
    QCOMPARE((QStringList{text(tab, "labelZc"), text(tab, "labelYc"), text(tab, "labelWz")}), texts);
    QCOMPARE((QList<int>{width(tab, "labelBarZc"), width(tab, "labelBarYc"), width(tab, "labelBarWz")}), widths);
    if (QTest::currentDataTag() == QLatin1String("mixed"))
        QVERIFY(Screenshot::save(&tab, "KOVWool"));

    // A click outside the rows changes nothing.
    tab.on_tableWidget_cellClicked(-1, 0);
    QCOMPARE(text(tab, "labelZc"), texts.first());
}

void tst_FormWoolFinished::signingOutResetsTheStatistics()
{
    FormWoolFinished tab;
    tab.setAccountInfo({{"usercode", "u1"}, {"ssohash", "S"}});
    putCounts(tab, "3", "1", "1", "1");
    tab.on_tableWidget_cellClicked(0, 0);
    tab.setAccountInfo({{"usercode", "u1"}, {"ssohash", "S"}});
    QCOMPARE(width(tab, "labelBarZc"), 216);
    tab.setAccountInfo({});
    QCOMPARE(text(tab, "labelZc"), QString("正常"));
    QCOMPARE(width(tab, "labelBarZc"), 0);
}

void tst_FormWoolFinished::destructorLogs()
{
    DebugCapture capture;
    delete new FormWoolFinished;
    QCOMPARE(DebugCapture::countSystemLines(capture.lines(), "FormWool.FormWoolFinished Destroyed."), 1);
}

KOV_WIDGET_TEST_MAIN(tst_FormWoolFinished)
#include "tst_FormWoolFinished.moc"
