#include "DealingTab.h"

#include <database/RowMapReader.h>
#include <page/Account.h>
#include <shared/common/AccountState.h>
#include <shared/common/RowsInView.h>
#include <shared/common/TaskTable.h>

#include <QMovie>
#include <QTableWidget>

namespace checktabs {

DealingTab::DealingTab(QWidget *parent)
    : QWidget(parent)
    , m_movie(new QMovie(QStringLiteral(":/fetchfromserver.gif")))
{
    m_movie->start();
}

DealingTab::~DealingTab()
{
    // The table goes with the widget's children, after this part: no row may come into view then.
    delete m_rowsInView;
    m_movie->stop();
    delete m_movie;
}

void DealingTab::bind(QTableWidget *table, const Settings &settings)
{
    m_table = table;
    m_settings = settings;
    TaskTable::setUp(m_table, m_settings.headers, m_settings.widths, m_settings.idColumn);
    // A waiting row's widgets are made once, so they stay with it.
    m_rowsInView = new RowsInView(m_table, [this](int row) {
        makeRowWidgets(row);
        return false;
    });
    showNoData();
}

const QStringList &DealingTab::keys() const
{
    return m_settings.keys;
}

void DealingTab::setAccountInfo(QMap<QString, QString> info)
{
    m_accountInfo = info;
    m_accountState = AccountState::fromMap(info, m_settings.signOnKey);
    if (m_accountState == AccountState::Usable)
        showLoading();
    else
        showNoData();
}

void DealingTab::onBalanceOut()
{
    m_balanceOut = true;
}

void DealingTab::onBalanceIn()
{
    m_balanceOut = false;
}

void DealingTab::onDataUpdated()
{
    const QMultiMap<QString, QString> rows = dealingTasks(Account::fromMap(m_accountInfo).userCode());
    if (rows.isEmpty()) {
        showNoData();
        return;
    }
    // The selected task is kept by its id across redraws, and the rows in view; the table has
    // no ticks.
    TaskTable::Marks marks = TaskTable::remember(m_table, m_settings.idColumn);
    marks.ticked.clear();
    if (!m_settings.keepSelection)
        marks.selected.clear();
    fillTable(rows, RowMapReader::rowCount(rows));
    // Only a sync redraws the monitor: the focus stays where the user put it.
    TaskTable::restore(m_table, m_settings.idColumn, marks);
}

void DealingTab::showNoData()
{
    m_waiting.clear();
    TaskTable::showPlaceholder(m_table, m_settings.placeholderRows, m_settings.placeholderRow,
                               m_settings.placeholderColumn, m_settings.noDataText, Qt::AlignLeft | Qt::AlignVCenter,
                               m_settings.sorting);
}

void DealingTab::showLoading()
{
    m_waiting.clear();
    TaskTable::showLoading(m_table, m_settings.placeholderRows, m_settings.placeholderRow,
                           m_settings.placeholderColumn, QStringLiteral("  正在读取..."), Qt::AlignCenter, m_movie,
                           m_settings.placeholderColumn, m_settings.movieAlignment, m_settings.sorting);
}

void DealingTab::fillTable(const QMultiMap<QString, QString> &rows, int count)
{
    const RowMapReader reader(rows);
    m_waiting.clear();
    TaskTable::beginFill(m_table, count);
    for (int i = 0; i < count; ++i)
        setRowCells(m_table, i, TaskTable::record(reader, m_settings.keys, i));
    // A sort moves the rows: the widgets wait by the row's id item.
    for (const WaitingWidget &waiting : qAsConst(m_filling)) {
        if (const QTableWidgetItem *id = m_table->item(waiting.row, m_settings.idColumn))
            m_waiting[id].append(waiting);
        else
            m_table->setCellWidget(waiting.row, waiting.column, waiting.make());
    }
    m_filling.clear();
    TaskTable::endFill(m_table);
    m_rowsInView->update();
}

void DealingTab::setCellWidgetInView(int row, int column, std::function<QWidget *()> make)
{
    m_filling.append({row, column, std::move(make)});
}

void DealingTab::makeRowWidgets(int row)
{
    const auto waiting = m_waiting.find(m_table->item(row, m_settings.idColumn));
    if (waiting == m_waiting.end())
        return;
    const QVector<WaitingWidget> widgets = waiting.value();
    m_waiting.erase(waiting);
    for (const WaitingWidget &widget : widgets)
        m_table->setCellWidget(row, widget.column, widget.make());
}

} // namespace checktabs
