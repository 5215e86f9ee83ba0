/*
 * Shows a table of recommended segments read from the local database, optionally narrowed to a
 * chosen city or province, and sends the segments of selected rows to the page through
 * segSelected. The constructor builds the seven columns, where m_keys and m_titles pair by index,
 * shows a placeholder, and fills the province and city combo boxes from the region tree.
 * setAccountInfo only switches between the "no data" and "loading" placeholders. The rows are read
 * in fetchRecData, on onDataUpdated or the change button, and the segment selected before the
 * reload is selected again afterwards. Key events on the table go to TaskTable through the event
 * filter.
 */
#include "FormTodayRec.h"
#include "ui_FormTodayRec.h"

#include <base/DebugLine.h>
#include <database/KOVDataBase.h>
#include <database/RowMapReader.h>
#include <page/Account.h>
#include <shared/common/ServerMessage.h>
#include <shared/common/TaskTable.h>
#include <shared/segments/RegionTreeModel.h>

#include <QHeaderView>
#include <QLabel>
#include <QMovie>
#include <QSet>

namespace {

// Columns 3 to 6 (shi, kong, ting, guan) show integers so that they sort by value, and columns 0
// to 2 keep text; for example "87" in column 3 sorts after "9".
bool isPercentColumn(int column)
{
    return column >= 3;
}

} // namespace

FormTodayRec::FormTodayRec(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::FormTodayRec)
    , m_loading(new QMovie(QStringLiteral(":/fetchfromserver.gif")))
{
    ui->setupUi(this);
    m_loading->start();
    // The key at each index is the reader field that fills the column titled at the same index in
    // m_titles, so both lists must keep the same order and length.
    m_keys = QStringList{"seg", "province", "city", "shi", "kong", "ting", "guan"};
    m_titles = QStringList{"号段", "省份", "城市", "实号(%)", "空号(%)", "停机(%)", "关机(%)"};
    // Lets eventFilter see the table's events before the table does.
    ui->tableWidget->installEventFilter(this);
    initTable();
    showNoData();

    // If the region tree fails to load, m_regions stays empty and both combo boxes stay empty.
    RegionTreeModel regions;
    if (regions.load())
        m_regions = regions.citiesByProvince();
    // uniqueKeys() is in ascending order; the first becomes current and fills the cities.
    ui->comboBoxProvince->addItems(m_regions.uniqueKeys());
}

FormTodayRec::~FormTodayRec()
{
    m_loading->stop();
    delete m_loading;
    delete ui;
    DebugLine::write(QStringLiteral("FormTodayRec Destroyed."));
}

void FormTodayRec::initTable()
{
    QTableWidget *table = ui->tableWidget;
    // The seven widths add up to 690 pixels; fixed sections and no horizontal scroll bar keep the
    // columns at these sizes.
    table->setFixedHeight(330);
    table->setColumnCount(m_titles.size());
    table->setHorizontalHeaderLabels(m_titles);
    const QList<int> widths{110, 110, 110, 90, 90, 90, 90};
    for (int i = 0; i < widths.size(); ++i)
        table->setColumnWidth(i, widths.at(i));
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setShowGrid(false);
    table->setAlternatingRowColors(true);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->verticalHeader()->setVisible(false);
    table->verticalHeader()->setFixedWidth(30);
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->horizontalHeader()->setStyleSheet(QStringLiteral("font:12px"));
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    table->setSortingEnabled(true);
}

void FormTodayRec::showNoData()
{
    QTableWidget *table = ui->tableWidget;
    // Sorting is off while the placeholder cell is set, so the item stays at row 4. Setting the
    // row count to 0 first drops every old item and cell widget.
    table->setSortingEnabled(false);
    table->setRowCount(0);
    table->setRowCount(9);
    // A disabled table keeps the placeholder row from being selected and emitted.
    table->setEnabled(false);
    auto *item = new QTableWidgetItem(QStringLiteral("   暂无信息"));
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    table->setItem(4, 2, item);
    table->setSortingEnabled(true);
}

void FormTodayRec::showLoading()
{
    QTableWidget *table = ui->tableWidget;
    table->setSortingEnabled(false);
    table->setRowCount(0);
    // The loading layout has ten rows, one more than the "no data" one. Its text item and the
    // animated label both sit in cell (4, 3).
    table->setRowCount(10);
    table->setEnabled(false);
    auto *item = new QTableWidgetItem(QStringLiteral("  正在读取..."));
    item->setTextAlignment(Qt::AlignCenter);
    table->setItem(4, 3, item);
    auto *label = new QLabel;
    label->setAlignment(Qt::AlignCenter);
    // The label shares m_loading, which has been running since the constructor, so the animation
    // plays as soon as the cell widget is shown.
    label->setMovie(m_loading);
    table->setCellWidget(4, 3, label);
    table->setSortingEnabled(true);
}

void FormTodayRec::setAccountInfo(QMap<QString, QString> info)
{
    m_accountInfo = info;
    // Neither branch reads rows: a signed-on account only sees the loading state until
    // onDataUpdated or the change button calls fetchRecData.
    if (!Account::fromMap(m_accountInfo).isSignedOn())
        showNoData();
    else
        showLoading();
}

void FormTodayRec::on_comboBoxProvince_currentIndexChanged(const QString &province)
{
    ui->comboBoxCity->clear();
    // Fills the city box with every city stored under the chosen province key, and with nothing
    // when the province is not in the map.
    ui->comboBoxCity->addItems(m_regions.values(province));
}

void FormTodayRec::onDataUpdated()
{
    fetchRecData();
}

void FormTodayRec::on_pushButtonChange_clicked()
{
    // fetchRecData queries the database synchronously on this thread, so the wait cursor covers
    // the whole reload.
    setCursor(Qt::WaitCursor);
    fetchRecData();
    setCursor(Qt::ArrowCursor);
}

void FormTodayRec::fetchRecData()
{
    QMultiMap<QString, QString> rows;
    // The city filter wins over the province filter when both boxes are checked. With neither
    // checked, every recommended segment is read.
    if (ui->checkBoxCity->isChecked())
        rows = KOVDataBase::getSegRecInfosByCity(ui->comboBoxCity->currentText());
    else if (ui->checkBoxProvince->isChecked())
        rows = KOVDataBase::getSegRecInfosByProvince(ui->comboBoxProvince->currentText());
    else
        rows = KOVDataBase::getSegRecInfos();
    // An empty result replaces the previous rows with the placeholder, and it also drops the
    // selection.
    if (rows.isEmpty()) {
        showNoData();
        return;
    }

    QTableWidget *table = ui->tableWidget;
    QString selected;
    // Remembers the raw segment (UserRole) of the selected row. If several rows are selected, the
    // last one found wins.
    for (int row = 0; row < table->rowCount(); ++row) {
        const QTableWidgetItem *item = table->item(row, 0);
        if (item && item->isSelected())
            selected = item->data(Qt::UserRole).toString();
    }

    // Filled unsorted, so that no cell moves to another row while the table fills.
    const RowMapReader reader(rows);
    table->setSortingEnabled(false);
    table->setRowCount(0);
    table->setRowCount(reader.rowCount());
    table->setEnabled(true);
    for (int row = 0; row < reader.rowCount(); ++row) {
        for (int column = 0; column < m_keys.size(); ++column) {
            const QString value = reader.value(m_keys.at(column), row);
            // A non-numeric percentage turns into 0 through toInt().
            const QVariant display = isPercentColumn(column) ? QVariant(value.toInt()) : QVariant(value);
            auto *item = new QTableWidgetItem;
            item->setData(Qt::DisplayRole, display);
            // The tooltip is built from the shown text, so percentage cells get it from the
            // integer's string.
            item->setToolTip(ServerMessage::toolTip(display.toString()));
            // The raw text goes into UserRole so that the selection can be found again after
            // sorting, whatever is shown.
            item->setData(Qt::UserRole, value);
            item->setTextAlignment(Qt::AlignCenter);
            table->setItem(row, column, item);
        }
    }
    table->setSortingEnabled(true);
    // After every reload, column 0 (the segment) is sorted in the order the header currently
    // shows, whichever column the user clicked last.
    table->sortItems(0, table->horizontalHeader()->sortIndicatorOrder());

    // Without an earlier selection, row 0 is selected, so the add button always has a segment to
    // send after a successful reload.
    if (selected.isEmpty()) {
        table->selectRow(0);
        return;
    }
    for (int row = 0; row < table->rowCount(); ++row) {
        // Every cell was filled just above, so item(row, 0) is not null here. When the old segment
        // is gone, no row ends up selected.
        if (table->item(row, 0)->data(Qt::UserRole).toString() == selected)
            table->selectRow(row);
    }
}

void FormTodayRec::on_pushButtonAdd_clicked()
{
    emitSelection();
}

void FormTodayRec::on_tableWidget_doubleClicked(const QModelIndex &)
{
    emitSelection();
}

// Collects the shown text of column 0 in every selected row, in table order. With no selection,
// nothing is emitted.
void FormTodayRec::emitSelection()
{
    QStringList segs;
    for (int row = 0; row < ui->tableWidget->rowCount(); ++row) {
        const QTableWidgetItem *item = ui->tableWidget->item(row, 0);
        if (item && item->isSelected())
            segs << item->text();
    }
    if (!segs.isEmpty())
        emit segSelected(segs);
}

bool FormTodayRec::eventFilter(QObject *watched, QEvent *event)
{
    // An event that TaskTable handles stops here; any other event goes to QWidget's filter.
    return TaskTable::switchSelectionMode(ui->tableWidget, event) || QWidget::eventFilter(watched, event);
}
