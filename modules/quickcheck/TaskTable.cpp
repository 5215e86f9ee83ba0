#include "TaskTable_p.h"

#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QMovie>
#include <QTableWidget>

void TaskTable::resetRows(QTableWidget *table, int rows)
{
    table->setRowCount(0);
    table->setRowCount(rows);
}

void TaskTable::showNoData(QTableWidget *table, int rows, int row, int column)
{
    beginFill(table);
    resetRows(table, rows);
    table->setEnabled(false);
    auto *item = new QTableWidgetItem(QStringLiteral("   暂无信息"));
    item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    table->setItem(row, column, item);
    table->setSortingEnabled(true);
}

void TaskTable::showLoading(QTableWidget *table, int rows, int row, int column, QMovie *movie)
{
    beginFill(table);
    resetRows(table, rows);
    table->setEnabled(false);
    auto *item = new QTableWidgetItem(QStringLiteral("  正在读取..."));
    item->setTextAlignment(Qt::AlignCenter);
    table->setItem(row, column, item);
    auto *label = new QLabel;
    label->setAlignment(Qt::AlignCenter);
    label->setMovie(movie);
    table->setCellWidget(row, column, label);
    table->setSortingEnabled(true);
}

bool TaskTable::checkServiceState(QWidget *parent, int state)
{
    QString text;
    switch (state) {
    case SignedOut:
        text = QStringLiteral("您现在还没有登录系统，请登录后再操作！");
        break;
    case NotOpened:
        text = QStringLiteral("此项服务尚未开通，请开通后再操作！");
        break;
    case Unreachable:
        text = QStringLiteral("此项服务暂时无法连接，请稍候重试！");
        break;
    default:
        return true;
    }
    QMessageBox::critical(parent, QStringLiteral("提示"), text, QMessageBox::Ok);
    return false;
}

void TaskTable::beginFill(QTableWidget *table)
{
    table->setSortingEnabled(false);
}

void TaskTable::endFill(QTableWidget *table)
{
    table->setSortingEnabled(true);
    table->sortItems(0, table->horizontalHeader()->sortIndicatorOrder());
}
