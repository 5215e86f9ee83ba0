/*
 * Shows the account's reservations, fetched from the service, in a twelve-column table with a
 * check mark in the serial column and a "选择实号" button per row. The account, the refresh button and
 * onDataUpdated all lead to refreshReservations, which blocks on the VornLink2 call, guards itself
 * with a QPointer and passes the reply's rows to fillTable and fillCell. Deletion gathers the
 * order ids of the ticked rows, asks for confirmation, calls delHmyy for each id and then fetches
 * again. The table's clicks, its selection changes and the events caught by the event filter all
 * go to TaskTable helpers that keep the check marks and the row selection in step.
 */
#include "FormShkjReserve_p.h"
#include "ui_FormShkjReserve.h"

#include "ReplyRows_p.h"
#include "constants.h"

#include <base/DebugLine.h>
#include <database/KOVDataBase.h>
#include <database/RowMapReader.h>
#include <page/Account.h>
#include <shared/common/AccountState.h>
#include <shared/common/RowButtons.h>
#include <shared/common/ServerMessage.h>
#include <shared/common/TaskTable.h>
#include <vorn-client/RespDelHmyy.h>
#include <vorn-client/RespGetMyHmyyInfo.h>
#include <vorn-client/VornLink2.h>

#include <QLabel>
#include <QMessageBox>
#include <QMovie>
#include <QPointer>
#include <QPushButton>

using namespace ZxshConstants;

namespace {

// Must stay in the order of Columns, because fillCell looks up m_keys and picks each cell's kind
// by these values.
enum Column { SerialColumn, OrdIdColumn, ProvinceColumn, CityColumn, AttenColumn, AttenLabelColumn, OrdTimeColumn,
              StateColumn, UpdateTimeColumn, UpdateNumColumn, UpdateLabelColumn, OpColumn };

// Each row's ordid column holds the id that on_pushButtonDel_clicked sends to the service.
const QList<TaskTable::Column> Columns = {
    {"serialnum", "", 20},           {"ordid", "", 0},          {"province", "省份", 0},
    {"city", "地区", 100},           {"attennum", "关注人数", 0}, {"label1", "关注人数", 120},
    {"ordtime", "预约时间", 180},    {"state", "预约状态", 140}, {"updatetime", "更新时间", 0},
    {"updatenum", "更新数量", 0},    {"label2", "更新实号数量", 0}, {"op", "操作", 110}};

} // namespace

FormShkjReserve::FormShkjReserve(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::FormShkjReserve)
{
    ui->setupUi(this);
    initVariables();
    initUI();
    showNoData();
}

FormShkjReserve::~FormShkjReserve()
{
    m_loading->stop();
    m_vorn->abort();
    delete m_vorn;
    delete m_loading;
    delete m_working;
    delete ui;
    DebugLine::write(QStringLiteral("FormRiddle.FormShkjReserve Destroyed."));
}

void FormShkjReserve::initVariables()
{
    m_loading = new QMovie(QStringLiteral(":/fetchfromserver.gif"));
    m_loading->start();
    m_working = new QMovie(QStringLiteral(":/working.gif"));
    m_working->start();
    for (const TaskTable::Column &column : Columns) {
        m_keys << QLatin1String(column.key);
        m_headers << QString::fromUtf8(column.title);
    }
    m_serviceState = AccountState::NotSignedOn;
    m_vorn = new vorn::VornLink2(KOVDataBase::getVornHost(), QLatin1String(VornPort));
    // The filter routes the table's events to eventFilter; it must be installed after the table
    // exists, which setupUi ensures.
    ui->tableWidget->installEventFilter(this);
}

void FormShkjReserve::initUI()
{
    ui->labelMovie->setMovie(m_working);
    ui->labelMovie->hide();
    QTableWidget *table = ui->tableWidget;
    TaskTable::setUp(table, Columns, OrdIdColumn);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::MultiSelection);
    // Sorting stays off, so the rows keep the order in which the reply lists them.
    table->setSortingEnabled(false);
}

void FormShkjReserve::setAccountInfo(QMap<QString, QString> info)
{
    m_accountInfo = info;
    if (Account::fromMap(info).isSignedOn()) {
        m_serviceState = AccountState::Usable;
        showLoading();
        refreshReservations();
    } else {
        m_serviceState = AccountState::NotSignedOn;
        showNoData();
    }
}

void FormShkjReserve::showNoData()
{
    TaskTable::showPlaceholder(ui->tableWidget, 8, 4, 6, QStringLiteral("暂无信息"), Qt::AlignCenter);
}

void FormShkjReserve::showLoading()
{
    TaskTable::showLoading(ui->tableWidget, 10, 4, 6, QStringLiteral("正在读取..."), Qt::AlignLeft | Qt::AlignVCenter,
                           m_loading, 5, Qt::AlignCenter);
}

void FormShkjReserve::onDataUpdated()
{
    refreshReservations();
}

void FormShkjReserve::refreshReservations()
{
    ui->labelMovie->show();
    QPointer<FormShkjReserve> self(this);
    // This blocks in a local event loop; if the widget is destroyed meanwhile, self turns null and
    // nothing more is touched.
    const vorn::RespGetMyHmyyInfo reply(m_vorn->getMyHmyyInfo(Account::fromMap(m_accountInfo).ssoHash()));
    if (!self)
        return;
    ui->labelMovie->hide();
    const QMultiMap<QString, QString> rows = ReplyRows::of(reply, "RespGetMyHmyyInfo");
    if (rows.isEmpty())
        showNoData();
    else
        fillTable(rows);
}

void FormShkjReserve::fillTable(const QMultiMap<QString, QString> &rows)
{
    const int count = RowMapReader::rowCount(rows);
    // The table is reset to the placeholder before it is filled, so a reply with no records leaves
    // it empty.
    showNoData();
    if (count == 0)
        return;
    const RowMapReader reader(rows);
    TaskTable::beginFill(ui->tableWidget, count);
    // Each record fills every column; 3 records give 3 rows of 12 cells.
    for (int row = 0; row < count; ++row) {
        const QMap<QString, QString> values = TaskTable::record(reader, m_keys, row);
        for (int column = 0; column < m_keys.size(); ++column)
            fillCell(row, column, values);
    }
}

void FormShkjReserve::fillCell(int row, int column, const QMap<QString, QString> &values)
{
    QTableWidget *table = ui->tableWidget;
    const QString value = values.value(m_keys.at(column));
    switch (column) {
    case AttenLabelColumn:
    case UpdateLabelColumn: {
        // Both counts are HTML-escaped because the QLabel renders rich text.
        const QString text = column == AttenLabelColumn
                                 ? QStringLiteral("<font color=red>%1</font>人").arg(values.value(QStringLiteral("attennum")).toHtmlEscaped())
                                 : QStringLiteral("共<font color=red>%1</font>条").arg(values.value(QStringLiteral("updatenum")).toHtmlEscaped());
        auto *label = new QLabel(text, this);
        label->setAlignment(Qt::AlignCenter);
        table->setCellWidget(row, column, label);
        return;
    }
    case OpColumn: {
        QPushButton *button = TaskTable::button(QStringLiteral("选择实号"), this);
        connect(button, &QPushButton::clicked, this, &FormShkjReserve::onButtonClicked);
        RowButtons::place(table, row, column, button);
        return;
    }
    default:
        break;
    }
    QString text = value;
    // The serial cell shows no text; its check box, which starts unchecked here, is what the tick
    // helpers read.
    if (column == SerialColumn) {
        text.clear();
    } else if (column == CityColumn) {
        const QString province = values.value(QStringLiteral("province"));
        text = province == value ? value : province + value;
    } else if (column == StateColumn) {
        // Only "1" and "2" have their own labels; any other value, the empty one included, shows
        // "未知".
        text = value == QLatin1String("1")   ? QStringLiteral("预约中")
               : value == QLatin1String("2") ? QStringLiteral("已完成")
                                             : QStringLiteral("未知");
    } else if (column == UpdateTimeColumn) {
        text = ReplyRows::periodText(value);
    }
    QTableWidgetItem *cell = TaskTable::item(value, text);
    if (column == SerialColumn)
        cell->setCheckState(Qt::Unchecked);
    table->setItem(row, column, cell);
}

void FormShkjReserve::onButtonClicked()
{
    // The row is looked up from the sender, so a button that is no longer in the op column finds
    // no row and nothing is emitted.
    const int row = TaskTable::rowOfWidget(ui->tableWidget, OpColumn, qobject_cast<QWidget *>(sender()));
    if (row < 0)
        return;
    emit rowButtonClicked(QStringLiteral("RESERVE"), TaskTable::userText(ui->tableWidget, row, ProvinceColumn)
                                                         + QLatin1Char('-')
                                                         + TaskTable::userText(ui->tableWidget, row, CityColumn));
}

void FormShkjReserve::on_pushButton_clicked()
{
    if (AccountState::admit(m_serviceState, this))
        refreshReservations();
}

void FormShkjReserve::on_pushButtonDel_clicked()
{
    if (!AccountState::admit(m_serviceState, this))
        return;
    // The ids are gathered before the dialog opens, so they are the ones ticked when the button
    // was pressed, even if the table changes while the dialog is open.
    QStringList ids;
    for (int row : TaskTable::tickedRows(ui->tableWidget))
        ids << TaskTable::userText(ui->tableWidget, row, OrdIdColumn);
    QPointer<FormShkjReserve> self(this);
    // Any answer but Yes, or losing the widget while the question is shown, ends the method with
    // nothing deleted. With no ticked rows the question is still asked, and Yes only triggers a
    // refetch.
    if (ServerMessage::question(nullptr, QStringLiteral("确认"), QStringLiteral("您确定要删除吗？"),
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
            != QMessageBox::Yes
        || !self)
        return;
    // One sign-on hash is used for every deletion in this batch.
    const QString userHash = Account::fromMap(m_accountInfo).ssoHash();
    for (const QString &id : ids) {
        // The replies are not inspected, so every id is sent whatever an earlier call returned;
        // only the widget's destruction stops the loop.
        const vorn::RespDelHmyy reply(m_vorn->delHmyy(id, userHash));
        if (!self)
            return;
    }
    // The refetch makes the table show what the service holds after the deletions.
    refreshReservations();
}

void FormShkjReserve::on_checkBox_clicked()
{
    TaskTable::tickAll(ui->tableWidget, ui->checkBox->isChecked() ? Qt::Checked : Qt::Unchecked);
}

void FormShkjReserve::on_tableWidget_clicked(const QModelIndex &index)
{
    TaskTable::selectOnTickClick(ui->tableWidget, index);
}

void FormShkjReserve::on_tableWidget_itemSelectionChanged()
{
    TaskTable::ticksFollowSelection(ui->tableWidget);
}

bool FormShkjReserve::eventFilter(QObject *watched, QEvent *event)
{
    // A true result from switchSelectionMode consumes the event; otherwise the base filter
    // decides.
    return TaskTable::switchSelectionMode(ui->tableWidget, event)
        || QWidget::eventFilter(watched, event);
}
