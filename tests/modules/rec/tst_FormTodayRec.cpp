/*
 * Tests FormTodayRec, the table of today's recommendations read from SEG_rec. It covers the
 * placeholders shown before and after sign-in, the province and city filters, numeric sorting of
 * the percent column, keeping the selection across another batch, and ctrl-click selection handed
 * on in table order. load() writes lines into a temporary rec.csv and loads them through
 * KOVDataBase::updateSegRecInfo. initTestCase picks a province with at least two cities from the
 * combo boxes, so the filters run on names the form itself offers.
 */
#include <rec/FormTodayRec.h>

#include "RecService.h"

#include <DbTestFixture.h>
#include <DebugCapture.h>
#include <Screenshot.h>
#include <WidgetTest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>

#include <memory>

class tst_FormTodayRec : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void placeholders();
    void cityFilterWinsOverProvince();
    void percentagesSortAsNumbers();
    void selectionSurvivesAnotherBatch();
    void ctrlSelectedRowsAreAddedInTableOrder();
    void destructorLogs();

private:
    // Lines of the recommendation table through its own loader.
    void load(const QByteArray &lines);
    static QTableWidget *table(FormTodayRec &form) { return form.findChild<QTableWidget *>("tableWidget"); }
    // Returns an empty string for a missing item, since placeholder cells may hold only a widget.
    static QString text(FormTodayRec &form, int row, int column)
    {
        const QTableWidgetItem *item = table(form)->item(row, column);
        return item ? item->text() : QString();
    }

    std::unique_ptr<DbTestFixture> m_database;
    QTemporaryDir m_files;
    QString m_province;
    QString m_city;
    QString m_otherCity;
};

void tst_FormTodayRec::initTestCase()
{
    m_database = std::make_unique<DbTestFixture>();
    QVERIFY(m_database->isOpen());
    FormTodayRec form;
    // A province of at least two cities.
    auto *provinces = form.findChild<QComboBox *>("comboBoxProvince");
    auto *cities = form.findChild<QComboBox *>("comboBoxCity");
    // Steps through the provinces until the city box lists at least two cities. This relies on the
    // city box refilling when the province changes.
    for (int i = 0; i < provinces->count() && cities->count() < 2; ++i)
        provinces->setCurrentIndex(i);
    QVERIFY(cities->count() >= 2);
    m_province = provinces->currentText();
    m_city = cities->itemText(0);
    m_otherCity = cities->itemText(1);
}

void tst_FormTodayRec::init()
{
    QVERIFY(SqlTest::exec("delete from SEG_rec"));
}

void tst_FormTodayRec::load(const QByteArray &lines)
{
    // The same file is truncated and rewritten on every load.
    const QString path = m_files.filePath("rec.csv");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(lines);
    file.close();
    QVERIFY(KOVDataBase::updateSegRecInfo(path));
}

void tst_FormTodayRec::placeholders()
{
    FormTodayRec form;
    QTableWidget *t = table(form);
    QCOMPARE(t->columnCount(), 7);
    QCOMPARE(t->horizontalHeaderItem(3)->text(), QString("实号(%)"));
    // Before sign-in the table shows 9 disabled placeholder rows, with the message in row 4,
    // column 2.
    QCOMPARE(t->rowCount(), 9);
    QVERIFY(!t->isEnabled());
    QCOMPARE(text(form, 4, 2), QString("   暂无信息"));

    form.setAccountInfo({{"usercode", "u1"}, {"ssohash", "S"}});
    // After sign-in, with no rows loaded yet, there are 10 rows, and row 4, column 3 holds the
    // loading text plus an animated label.
    QCOMPARE(t->rowCount(), 10);
    QCOMPARE(text(form, 4, 3), QString("  正在读取..."));
    QVERIFY(qobject_cast<QLabel *>(t->cellWidget(4, 3))->movie());

    // A province without rows.
    load(RecService::csv(3, "nowhere", "nothing"));
    form.findChild<QCheckBox *>("checkBoxProvince")->setChecked(true);
    form.onDataUpdated();
    QCOMPARE(t->rowCount(), 9);
    QVERIFY(!t->isEnabled());
    QCOMPARE(text(form, 4, 2), QString("   暂无信息"));
}

void tst_FormTodayRec::cityFilterWinsOverProvince()
{
    // Four rows for m_city and three for m_otherCity. The replace turns the other city's 1390000
    // into 1391000, and likewise for the rest, so its segments do not repeat the first four.
    load(RecService::csv(4, m_province, m_city) + RecService::csv(3, m_province, m_otherCity).replace("139000", "139100"));
    FormTodayRec form;
    form.findChild<QComboBox *>("comboBoxProvince")->setCurrentText(m_province);
    form.findChild<QCheckBox *>("checkBoxProvince")->setChecked(true);
    form.onDataUpdated();
    // The province filter alone shows both cities: 4 + 3 = 7 rows.
    QCOMPARE(table(form)->rowCount(), 7);
    form.findChild<QCheckBox *>("checkBoxCity")->setChecked(true);
    form.findChild<QComboBox *>("comboBoxCity")->setCurrentText(m_city);
    form.onDataUpdated();
    // With the city filter on as well, only the 4 rows of m_city remain.
    QCOMPARE(table(form)->rowCount(), 4);
    for (int row = 0; row < 4; ++row)
        QCOMPARE(text(form, row, 2), m_city);
    QVERIFY(table(form)->isEnabled());
    form.resize(780, 421);
    Screenshot::save(&form, "kovrec");
}

void tst_FormTodayRec::percentagesSortAsNumbers()
{
    load(RecService::csv(8));
    FormTodayRec form;
    form.onDataUpdated();
    QTableWidget *t = table(form);
    // Sorting column 3 must order numbers, not text, where "10" would come before "5".
    t->sortItems(3, Qt::AscendingOrder);
    QStringList shown;
    for (int row = 0; row < t->rowCount(); ++row) {
        shown << text(form, row, 3);
        // Every row keeps its own record: real numbers 5 + the segment's last digit.
        QCOMPARE(text(form, row, 3).toInt(), 5 + text(form, row, 0).right(1).toInt());
        // The UserRole data holds the same value as the cell text.
        QCOMPARE(t->item(row, 3)->data(Qt::UserRole).toString(), text(form, row, 3));
    }
    // Segments 1390000 to 1390007 give real-number values 5 to 12.
    QCOMPARE(shown, (QStringList{"5", "6", "7", "8", "9", "10", "11", "12"}));
}

void tst_FormTodayRec::selectionSurvivesAnotherBatch()
{
    load(RecService::csv(6));
    FormTodayRec form;
    form.onDataUpdated();
    QTableWidget *t = table(form);
    // After a load the first row is selected by default.
    QCOMPARE(t->selectionModel()->selectedRows().first().row(), 0);
    int row = 0;
    while (text(form, row, 0) != "1390004")
        ++row;
    t->selectRow(row);
    // Changing the batch keeps the selection on segment 1390004, wherever that row ends up.
    form.on_pushButtonChange_clicked();
    const int selected = t->selectionModel()->selectedRows().first().row();
    QCOMPARE(text(form, selected, 0), QString("1390004"));
}

void tst_FormTodayRec::ctrlSelectedRowsAreAddedInTableOrder()
{
    load(RecService::csv(6));
    FormTodayRec form;
    form.show();
    form.onDataUpdated();
    QTableWidget *t = table(form);
    t->setFocus();
    QTest::keyPress(t, Qt::Key_Control);
    // Holding Ctrl switches the table to extended selection. Releasing it switches back to
    // multi-selection.
    QCOMPARE(t->selectionMode(), QAbstractItemView::ExtendedSelection);
    t->clearSelection();
    // The rows are clicked in the order 4, 1, 2. The emitted list must follow table order instead:
    // rows 1, 2, 4.
    for (int row : {4, 1, 2})
        QTest::mouseClick(t->viewport(), Qt::LeftButton, Qt::ControlModifier,
                          t->visualRect(t->model()->index(row, 1)).center());
    QTest::keyRelease(t, Qt::Key_Control);
    QCOMPARE(t->selectionMode(), QAbstractItemView::MultiSelection);
    QSignalSpy selected(&form, &FormTodayRec::segSelected);
    QTest::mouseClick(form.findChild<QPushButton *>("pushButtonAdd"), Qt::LeftButton);
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.first().first().toStringList(),
             (QStringList{text(form, 1, 0), text(form, 2, 0), text(form, 4, 0)}));
}

void tst_FormTodayRec::destructorLogs()
{
    DebugCapture capture;
    // Creating and deleting at once checks that the destructor writes its line exactly once.
    delete new FormTodayRec;
    QCOMPARE(DebugCapture::countSystemLines(capture.lines(), "FormTodayRec Destroyed."), 1);
}

KOV_WIDGET_TEST_MAIN(tst_FormTodayRec)
#include "tst_FormTodayRec.moc"
