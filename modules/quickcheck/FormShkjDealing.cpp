#include "FormShkjDealing.h"
#include "ui_FormShkjDealing.h"

#include "TaskTable_p.h"
#include "constants.h"

#include <shared/checktabs/TaskTable.h>

#include <base/DebugLine.h>
#include <database/KOVDataBase.h>
#include <database/RowMapReader.h>
#include <shared/common/AccountState.h>

#include <QDateTime>
#include <QHeaderView>
#include <QLabel>
#include <QMovie>

using namespace RiddleConstants;

namespace {

constexpr int kPlaceholderRows = 4;
constexpr int kPlaceholderColumn = 3;
const char kTimeFormat[] = "yyyy-MM-dd hh:mm:ss";

} // namespace

FormShkjDealing::FormShkjDealing(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::FormShkjDealing)
{
    ui->setupUi(this);
    initVariables();
    initTable();
    showNoData(ui->tableWidget);
}

FormShkjDealing::~FormShkjDealing()
{
    m_loading->stop();
    delete m_loading;
    delete ui;
    DebugLine::write(QStringLiteral("FormRiddle.FormShkjDealing Destroyed."));
}

void FormShkjDealing::initVariables()
{
    m_loading = new QMovie(QStringLiteral(":/fetchfromserver.gif"));
    m_loading->start();
    m_keys = QStringList{"dealstatus", "uqrycode", "inserttime", "hmzs", "finishtime", "detail"};
    m_headers = QStringList{"状态", "查询码", "提交时间", "号码总数", "累计耗时（秒）", "原始文件"};
    m_serviceState = AccountState::NotSignedOn;
}

void FormShkjDealing::initTable()
{
    checktabs::TaskTable::setUp(ui->tableWidget, m_headers, {30, 135, 130, 110, 100, 169});
}

void FormShkjDealing::showNoData(QTableWidget *table)
{
    TaskTable::showNoData(table, kPlaceholderRows, 1, kPlaceholderColumn);
}

void FormShkjDealing::showLoading(QTableWidget *table)
{
    TaskTable::showLoading(table, kPlaceholderRows, 1, kPlaceholderColumn, m_loading);
}

void FormShkjDealing::setAccountInfo(QMap<QString, QString> accountInfo)
{
    m_accountInfo = accountInfo;
    if (m_accountInfo.value(QLatin1String(SsoHashKey)).isEmpty()) {
        m_serviceState = AccountState::NotSignedOn;
        showNoData(ui->tableWidget);
    } else {
        m_serviceState = AccountState::Usable;
        showLoading(ui->tableWidget);
    }
}

void FormShkjDealing::onDataUpdated()
{
    const QMultiMap<QString, QString> rows =
        KOVDataBase::getShkjCheckInfos(m_accountInfo.value(QLatin1String(UserCodeKey)), QStringLiteral("0"));
    if (rows.isEmpty()) {
        showNoData(ui->tableWidget);
        return;
    }
    fillTable(ui->tableWidget, m_keys, rows, RowMapReader::rowCount(rows));
    ui->tableWidget->selectRow(0);
}

void FormShkjDealing::fillTable(QTableWidget *table, const QStringList &keys,
                                const QMultiMap<QString, QString> &rows, int rowCount)
{
    showNoData(table);
    if (rowCount == 0)
        return;
    TaskTable::beginFill(table);
    TaskTable::resetRows(table, rowCount);
    table->setEnabled(true);
    const RowMapReader reader(rows);
    for (int i = 0; i < rowCount; ++i) {
        QMap<QString, QString> record;
        for (const QString &key : rows.uniqueKeys())
            record.insert(key, reader.value(key, i));
        for (int j = 0; j < keys.size(); ++j)
            setTaskCell(table, i, j, keys.at(j), reader.value(keys.at(j), i), record);
    }
    TaskTable::endFill(table);
}

void FormShkjDealing::setTaskCell(QTableWidget *table, int row, int column, const QString &key,
                                  const QString &value, const QMap<QString, QString> &record)
{
    if (key == QLatin1String("dealstatus")) {
        auto *label = new QLabel;
        label->setAlignment(Qt::AlignCenter);
        label->setPixmap(QPixmap(QStringLiteral(":/task_play.png")));
        label->setProperty("value", value);
        label->setToolTip(value);
        table->setCellWidget(row, column, label);
        return;
    }
    // The display value is set once: an item takes a new value equal to the old one after
    // conversion ("1000" and 1000) as no change, so the column would sort as text.
    QVariant display = value;
    Qt::Alignment alignment = Qt::AlignCenter;
    if (key == QLatin1String("detail")) {
        const QStringList lines = value.split(QStringLiteral("\r\n"));
        const QStringList parts = lines.first().split(QStringLiteral("："));
        display = parts.size() >= 2 ? parts.at(1) : QString();
        alignment = Qt::AlignLeft | Qt::AlignVCenter;
    } else if (key == QLatin1String("hmzs")) {
        display = value.toInt();
    } else if (key == QLatin1String("finishtime")) {
        const QDateTime start = QDateTime::fromString(record.value(QStringLiteral("inserttime")),
                                                      QLatin1String(kTimeFormat));
        const QDateTime end = QDateTime::fromString(value, QLatin1String(kTimeFormat));
        display = start.isValid() && end.isValid() ? start.msecsTo(end) / 1000 : 0;
    }
    auto *item = new QTableWidgetItem;
    item->setData(Qt::DisplayRole, display);
    // The detail's tool tip stays the whole text.
    item->setToolTip(key == QLatin1String("detail") ? value : display.toString());
    item->setTextAlignment(alignment);
    item->setData(Qt::UserRole, value);
    table->setItem(row, column, item);
}
