/*
 * Fetches the account's hot area update info from the service and shows it in a twelve-column
 * table that holds two hot areas per row, one in columns 0 to 5 and one in columns 6 to 11.
 * setAccountInfo records the account, sets the service state and starts the first fetch;
 * onDataUpdated and the refresh button fetch again, the button only after AccountState::admit
 * accepts m_serviceState. refreshHotAreas blocks on the VornLink2 call and then hands the reply's
 * rows to fillTable, which splits the records between the two halves. Each "查看" button emits
 * rowButtonClicked with "HOTAREA" and the province and city of its own half.
 */
#include "FormShkjHotArea_p.h"
#include "ui_FormShkjHotArea.h"

#include "ReplyRows_p.h"
#include "constants.h"

#include <base/DebugLine.h>
#include <database/KOVDataBase.h>
#include <database/RowMapReader.h>
#include <page/Account.h>
#include <shared/common/AccountState.h>
#include <shared/common/RowButtons.h>
#include <shared/common/TaskTable.h>
#include <vorn-client/RespGetHotAreaUpdateInfo.h>
#include <vorn-client/VornLink2.h>

#include <QHeaderView>
#include <QLabel>
#include <QMovie>
#include <QPointer>
#include <QPushButton>

using namespace ZxshConstants;

namespace {

// One hot area: columns 0 to 5 of a row, or 6 to 11.
enum HalfColumn { ProvinceColumn, CityColumn, LabelColumn, UpdateTimeColumn, UpdateNumColumn, OpColumn,
                  HalfColumns };

// The order must match HalfColumn, because fillHalf looks up m_keys by those enum values; the list
// is doubled in initVariables and initUI to make the twelve columns.
const QList<TaskTable::Column> Half = {
    {"province", "省份", 0},       {"city", "地区", 95},          {"label", "更新实号数量", 80},
    {"updatetime", "更新时间", 80}, {"updatenum", "更新数量", 0}, {"op", "详情", 80}};

constexpr int RowHeight = 28;
// The table sorts also while a placeholder shows.
constexpr TaskTable::Sorting KeepSorting{true};

} // namespace

FormShkjHotArea::FormShkjHotArea(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::FormShkjHotArea)
{
    ui->setupUi(this);
    initVariables();
    initUI();
}

FormShkjHotArea::~FormShkjHotArea()
{
    // Both movies keep running from initVariables until this point, so they are stopped before
    // they are deleted.
    m_loading->stop();
    m_working->stop();
    delete m_loading;
    delete m_working;
    // The link is aborted before it is deleted.
    m_vorn->abort();
    delete m_vorn;
    delete ui;
    DebugLine::write(QStringLiteral("FormRiddle.FormShkjHotArea Destroyed."));
}

void FormShkjHotArea::initVariables()
{
    m_loading = new QMovie(QStringLiteral(":/fetchfromserver.gif"));
    m_loading->start();
    m_working = new QMovie(QStringLiteral(":/working.gif"));
    m_working->start();
    // Keys and headers are appended twice so that they line up with the twelve columns; both
    // halves use the same keys, so fillHalf reads only the first six.
    for (int half = 0; half < 2; ++half) {
        for (const TaskTable::Column &column : Half) {
            m_keys << QLatin1String(column.key);
            m_headers << QString::fromUtf8(column.title);
        }
    }
    m_serviceState = AccountState::NotSignedOn;
    m_vorn = new vorn::VornLink2(KOVDataBase::getVornHost(), QLatin1String(VornPort));
}

void FormShkjHotArea::initUI()
{
    // m_working animates beside the table during a fetch, while m_loading goes into the loading
    // placeholder.
    ui->labelMovie->setMovie(m_working);
    ui->labelMovie->hide();
    QTableWidget *table = ui->tableWidget;
    TaskTable::setUp(table, Half + Half, CityColumn);
    table->setSelectionBehavior(QAbstractItemView::SelectItems);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setSortingEnabled(true);
    showNoData();
}

void FormShkjHotArea::setAccountInfo(QMap<QString, QString> info)
{
    m_accountInfo = info;
    // Any other account sets NotSignedOn, which the refresh button passes to AccountState::admit
    // before it fetches.
    if (Account::fromMap(info).isSignedOn()) {
        m_serviceState = AccountState::Usable;
        showLoading();
        refreshHotAreas();
    } else {
        m_serviceState = AccountState::NotSignedOn;
        showNoData();
    }
}

void FormShkjHotArea::showNoData()
{
    TaskTable::showPlaceholder(ui->tableWidget, 8, 4, 5, QStringLiteral("暂无信息"), Qt::AlignLeft | Qt::AlignVCenter,
                               KeepSorting);
}

void FormShkjHotArea::showLoading()
{
    TaskTable::showLoading(ui->tableWidget, 8, 4, 5, QStringLiteral("正在读取..."), Qt::AlignRight | Qt::AlignVCenter,
                           m_loading, 3, Qt::AlignCenter, KeepSorting);
}

void FormShkjHotArea::onDataUpdated()
{
    // Unlike setAccountInfo, this skips the loading placeholder and the admit check, and it
    // fetches with whatever account was stored last.
    refreshHotAreas();
}

void FormShkjHotArea::on_pushButton_clicked()
{
    if (AccountState::admit(m_serviceState, this))
        refreshHotAreas();
}

void FormShkjHotArea::refreshHotAreas()
{
    ui->labelMovie->show();
    // The fetch runs a local event loop in which this widget can be destroyed; the QPointer turns
    // null in that case, and the method returns before it touches ui.
    QPointer<FormShkjHotArea> self(this);
    const vorn::RespGetHotAreaUpdateInfo reply(
        m_vorn->getHotAreaUpdateInfo(Account::fromMap(m_accountInfo).ssoHash()));
    if (!self)
        return;
    ui->labelMovie->hide();
    const QMultiMap<QString, QString> rows = ReplyRows::of(reply, "RespGetHotAreaUpdateInfo");
    if (rows.isEmpty())
        showNoData();
    else
        fillTable(rows);
}

void FormShkjHotArea::fillTable(const QMultiMap<QString, QString> &rows)
{
    // Example: with 5 records, left is 2 and the table gets 3 rows. Records 0 and 1 fill the left
    // halves of rows 0 and 1, records 2 to 4 fill the right halves of rows 0 to 2, and row 2 has
    // an empty left half.
    const int count = RowMapReader::rowCount(rows);
    // The placeholder is put back before each fill, so an empty reply leaves the table cleared.
    showNoData();
    if (count == 0)
        return;
    const int left = count / 2;
    QTableWidget *table = ui->tableWidget;
    // Filled unsorted, so that the cells of one hot area stay in one row.
    TaskTable::beginFill(table, count - left);
    const QStringList keys = m_keys.mid(0, HalfColumns);
    const RowMapReader reader(rows);
    for (int r = 0; r < left; ++r)
        fillHalf(r, 0, TaskTable::record(reader, keys, r));
    for (int r = 0; r < count - left; ++r)
        fillHalf(r, HalfColumns, TaskTable::record(reader, keys, left + r));
    // Sorted once by the first column in the shown order; a sort the user chose on another
    // column is reset.
    table->horizontalHeader()->setSortIndicator(0, table->horizontalHeader()->sortIndicatorOrder());
    table->setSortingEnabled(true);
}

void FormShkjHotArea::fillHalf(int row, int firstColumn, const QMap<QString, QString> &values)
{
    QTableWidget *table = ui->tableWidget;
    table->setRowHeight(row, RowHeight);
    for (int column = 0; column < HalfColumns; ++column) {
        const QString value = values.value(m_keys.at(column));
        const int target = firstColumn + column;
        if (column == LabelColumn) {
            // The count is escaped because the QLabel renders rich text; an unescaped value could
            // inject markup.
            auto *label = new QLabel(QStringLiteral("共<font color=red>%1</font>条")
                                         .arg(values.value(QStringLiteral("updatenum")).toHtmlEscaped()),
                                     this);
            label->setAlignment(Qt::AlignCenter);
            table->setCellWidget(row, target, label);
            continue;
        }
        if (column == OpColumn) {
            // Each button is connected to the same slot, which finds the button's row again at
            // click time, because sorting can move rows after they are filled.
            QPushButton *button = TaskTable::button(QStringLiteral("查看"), this);
            connect(button, &QPushButton::clicked, this, &FormShkjHotArea::onButtonClicked);
            RowButtons::place(table, row, target, button);
            continue;
        }
        QString text = value;
        if (column == CityColumn) {
            const QString province = values.value(QStringLiteral("province"));
            // A province equal to its city is shown once; otherwise the two are joined. The raw
            // city value still goes to the item as its first argument, and onButtonClicked reads
            // it back.
            text = province == value ? value : province + value;
        } else if (column == UpdateTimeColumn) {
            // The shown text is the same for every row, whatever the updatetime value holds.
            text = QStringLiteral("1天內");
        }
        table->setItem(row, target, TaskTable::item(value, text));
    }
}

void FormShkjHotArea::onButtonClicked()
{
    const QWidget *button = qobject_cast<QWidget *>(sender());
    const QTableWidget *table = ui->tableWidget;
    // The clicked button is searched for in both action columns. Example: a button in column 11
    // matches at firstColumn 6, so columns 6 and 7 give the emitted "province-city".
    for (int firstColumn : {0, int(HalfColumns)}) {
        const int row = TaskTable::rowOfWidget(table, firstColumn + OpColumn, button);
        if (row >= 0) {
            emit rowButtonClicked(QStringLiteral("HOTAREA"),
                                  TaskTable::userText(table, row, firstColumn + ProvinceColumn) + QLatin1Char('-')
                                      + TaskTable::userText(table, row, firstColumn + CityColumn));
            return;
        }
    }
}
