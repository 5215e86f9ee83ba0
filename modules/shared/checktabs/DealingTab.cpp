#include "DealingTab.h"

#include <database/RowMapReader.h>
#include <page/Account.h>
#include <shared/common/AccountState.h>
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
    m_movie->stop();
    delete m_movie;
}

void DealingTab::bind(QTableWidget *table, const Settings &settings)
{
    m_table = table;
    m_settings = settings;
    TaskTable::setUp(m_table, m_settings.headers, m_settings.widths, m_settings.idColumn);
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
    // The selected task is kept by its id across redraws; the table has no ticks.
    const TaskTable::Marks marks = TaskTable::remember(m_table, m_settings.idColumn);
    fillTable(rows, RowMapReader::rowCount(rows));
    TaskTable::restore(m_table, m_settings.idColumn,
                       {m_settings.keepSelection ? marks.selected : QStringList(), {}}, {true, m_settings.focusOnRedraw});
}

void DealingTab::showNoData()
{
    TaskTable::showPlaceholder(m_table, m_settings.placeholderRows, m_settings.placeholderRow,
                               m_settings.placeholderColumn, m_settings.noDataText, Qt::AlignLeft | Qt::AlignVCenter,
                               m_settings.sorting);
}

void DealingTab::showLoading()
{
    TaskTable::showLoading(m_table, m_settings.placeholderRows, m_settings.placeholderRow,
                           m_settings.placeholderColumn, QStringLiteral("  正在读取..."), Qt::AlignCenter, m_movie,
                           m_settings.placeholderColumn, m_settings.movieAlignment, m_settings.sorting);
}

void DealingTab::fillTable(const QMultiMap<QString, QString> &rows, int count)
{
    const RowMapReader reader(rows);
    TaskTable::beginFill(m_table, count);
    for (int i = 0; i < count; ++i)
        setRowCells(m_table, i, TaskTable::record(reader, m_settings.keys, i));
    TaskTable::endFill(m_table);
}

} // namespace checktabs
