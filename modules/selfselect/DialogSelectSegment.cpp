/*
 * Lets a signed-on user pick real-number packs of one city and order their download, or reserve
 * the region. A click on a city in the region tree starts a QueryPackRealPnum thread. When it
 * ends, the pack grid is reloaded from the local tables, filtered by the period, carrier and
 * download-state buttons, and the fee quota is refreshed. The grid keeps one item per pack holding
 * "id:count:isp:downloads" and builds cell widgets only for rows near the scroll position. Service
 * calls block under a wait cursor, and each modal step is followed by a QPointer check, since the
 * dialog may be gone when it returns.
 */
#include "DialogSelectSegment_p.h"
#include "ui_DialogSelectSegment.h"

#include "QueryPackRealPnum_p.h"

#include "XLabel_p.h"
#include "constants.h"

#include <base/DebugLine.h>
#include <core/widgets/BrowserLink.h>
#include <database/KOVDataBase.h>
#include <shared/common/EnterKey.h>
#include <shared/common/KeptFocus.h>
#include <shared/common/ServerMessage.h>
#include <shared/common/TaskTable.h>
#include <shared/segments/RegionTreeModel.h>
#include <database/ZxshDB.h>
#include <page/Account.h>
#include <sso-client/SignedLink.h>
#include <sso-client/SsoLink.h>
#include <vorn-client/RespGetUserZXSHServiceInfo.h>
#include <vorn-client/RespSubmitHmyy.h>
#include <vorn-client/RespSubmitZxshTask.h>
#include <vorn-client/RespUserServiceVerify.h>
#include <vorn-client/VornLink2.h>

#include <QApplication>
#include <QDate>
#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMessageBox>
#include <QMovie>
#include <QPointer>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTimer>
#include <QUrl>

using namespace ZxshConstants;

namespace {

// The first argument is the number of packs listed; the second is their summed real numbers.
const char PackCountText[] = "共<font color=red>%1</font>个实号包<font color=red>%2</font>个实号";
// Arguments: the packs selected, then the real numbers they hold.
const char SelectionText[] = "已选择<font size=5 color =red><strong>%1</strong></font>个实号包"
                             "                                     "
                             "<font size=5 color=red><strong>%2</strong></font>个实号";
// Arguments: the period's label, the count downloaded in it, and the count still allowed (see
// showFeeInfo).
const char FeeText[] = "[%1]已下载<font size=5 color=red><strong>%2</strong></font>个，"
                       "还可下载<font size=5 color=red><strong>%3</strong></font>个";
const char SignedOffText[] = "您现在还没有登录系统，请登录后再操作！";
// Packs fill the grid four per row, left to right.
constexpr int GridColumns = 4;
// Cell widgets are built from one line above the scroll position to six below it.
constexpr int LinesBelow = 7;

// The pack id ends in nine characters whose first four count the days since 1 January 2014.
QDate packDate(const QString &packId)
{
    // An id ending in "012345678" takes "0123", that is day 123, giving 2014-05-04. A slice that
    // is not a number gives 0, which is 2014-01-01.
    return QDate(2014, 1, 1).addDays(packId.right(9).left(4).toInt());
}

// Holds the busy cursor for its scope, so each return path out of a blocking call restores it.
class WaitCursor
{
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

// setupUi must come first, because initVariables wires the table and tree widgets it creates. The
// labels start at zero packs until a region is queried.
DialogSelectSegment::DialogSelectSegment(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::DialogSelectSegment)
{
    ui->setupUi(this);
    initVariables();
    initUI();
    m_reserved = false;
    initTree();
    showSelection(0, 0);
    ui->labelRealCount->setText(QString::fromUtf8(PackCountText).arg(0).arg(0));
    ui->labelCount->setText(QStringLiteral("共%1个号段").arg(KOVDataBase::getSegCount()));
}

DialogSelectSegment::~DialogSelectSegment()
{
    // Aborting before deleting ends a call still running on the dialog's own client.
    m_vorn->abort();
    delete m_vorn;
    delete m_feeTimer;
    delete m_loading;
    delete m_regionModel;
    delete ui;
}

void DialogSelectSegment::initVariables()
{
    // One client serves the service-info, verify, submit and reserve calls; the destructor aborts
    // and deletes it.
    m_vorn = new vorn::VornLink2(KOVDataBase::getVornHost(), QLatin1String(VornPort));
    m_loading = new QMovie(QStringLiteral(":/fetchfromserver.gif"));
    m_loading->start();
    // Counted as signed off until setAccountInfo finds a signed-on account.
    m_signedOff = 1;
    m_feeTimer = new QTimer;
    // Only setAccountInfo starts the timer. Each tick fetches the fee quota, and showFeeInfo stops
    // the timer once an answer is shown, so the quota appears soon after the dialog opens.
    m_feeTimer->setInterval(50);
    connect(m_feeTimer, &QTimer::timeout, this, &DialogSelectSegment::onTimeOut);

    QTableWidget *table = ui->tableWidget;
    // Scrolling builds the cells of the rows newly brought into view.
    connect(table->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &DialogSelectSegment::onSlideValueChanged);
    table->setColumnCount(GridColumns);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setShowGrid(false);
    // Several packs can be chosen at once. The event filter lets TaskTable switch this mode from
    // the table's events.
    table->setSelectionMode(QAbstractItemView::MultiSelection);
    table->horizontalHeader()->hide();
    table->verticalHeader()->hide();
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Fixed sizes: 45-pixel rows, four 145-pixel columns and no horizontal scrolling.
    table->verticalHeader()->setDefaultSectionSize(45);
    for (int column = 0; column < GridColumns; ++column)
        table->setColumnWidth(column, 145);
    // Needed for eventFilter, which hands the table's events to TaskTable::switchSelectionMode.
    table->installEventFilter(this);
    // Enter on a region queries it as a click does, and presses no button: the default button
    // "放入下载列表" is Enter's in the grid.
    EnterKey::runs(ui->treeView, [this] { on_treeView_clicked(ui->treeView->currentIndex()); });
    // While a region loads, Enter does nothing: its tree is disabled and the focus on "详情",
    // which a second press on the region would press.
    EnterKey::waitsWhile(this, [this] { return !ui->treeView->isEnabled(); });
}

void DialogSelectSegment::initUI()
{
    // Style sheet rules match these "class" properties.
    for (QWidget *widget : {ui->widget1, ui->widget2, ui->widget3})
        widget->setProperty("class", QStringLiteral("blackborder"));
    ui->pushButtonDetail->setProperty("class", QStringLiteral("txt-green"));
    // These period buttons stay hidden, so only 7, 30 and 90 days are offered. setFilter and
    // selectedUpdateDays still handle the hidden ones.
    for (QWidget *hidden : {ui->radioButton1, ui->radioButton2, ui->radioButton3, ui->radioButton4,
                            ui->radioButton5, ui->radioButton6, ui->radioButton180})
        hidden->hide();
    // Carrier icons use the same ":/ispimage/isp<code>0" names as the pack badges of
    // not-downloaded packs.
    ui->cmccRB->setIcon(QIcon(QStringLiteral(":/ispimage/isp10")));
    ui->cutcRB->setIcon(QIcon(QStringLiteral(":/ispimage/isp20")));
    ui->ctccRB->setIcon(QIcon(QStringLiteral(":/ispimage/isp30")));
    ui->xnRB->setIcon(QIcon(QStringLiteral(":/ispimage/isp60")));
    ui->label_2->setStyleSheet(QStringLiteral("font-weight:bold"));
    ui->labelTip->setText(QStringLiteral("<font color=red>点选时间选择单选框，获取资费信息</font>"));
}

void DialogSelectSegment::initTree()
{
    // The dialog owns the model and deletes it in the destructor; showIn attaches it to the tree.
    auto *regions = new RegionTreeModel;
    m_regionModel = regions;
    regions->showIn(ui->treeView);
}

// The map is kept for every later user code and hash lookup. When it is signed on, m_signedOff is
// cleared and the fee fetch starts.
void DialogSelectSegment::setAccountInfo(QMap<QString, QString> info)
{
    m_accountInfo = info;
    if (Account::fromMap(info).isSignedOn()) {
        m_signedOff = 0;
        m_feeTimer->start();
    } else {
        m_signedOff = 1;
    }
}

void DialogSelectSegment::setFilter(QMap<QString, QString> filter)
{
    // The keys are the period in days as text, matching the filter map's "updatedays" value.
    const QMap<QString, QRadioButton *> periods = {
        {QStringLiteral("1"), ui->radioButton1},   {QStringLiteral("2"), ui->radioButton2},
        {QStringLiteral("3"), ui->radioButton3},   {QStringLiteral("4"), ui->radioButton4},
        {QStringLiteral("5"), ui->radioButton5},   {QStringLiteral("6"), ui->radioButton6},
        {QStringLiteral("7"), ui->radioButton7},   {QStringLiteral("30"), ui->radioButton30},
        {QStringLiteral("90"), ui->radioButton90}, {QStringLiteral("180"), ui->radioButton180}};
    // The virtual operators' code checks their button too, so a task of theirs shows their packs.
    const QMap<QString, QRadioButton *> carriers = {
        {QStringLiteral("0"), ui->allRB},  {QStringLiteral("1"), ui->cmccRB}, {QStringLiteral("2"), ui->cutcRB},
        {QStringLiteral("3"), ui->ctccRB}, {QStringLiteral("6"), ui->xnRB}};
    // An absent or unknown value maps to no button and leaves the current choice as it is.
    if (QRadioButton *period = periods.value(filter.value(QStringLiteral("updatedays"))))
        period->setChecked(true);
    if (QRadioButton *carrier = carriers.value(filter.value(QStringLiteral("isp"))))
        carrier->setChecked(true);
}

// Expands the named province, then selects and queries the named city as a click would. Names not
// in the tree change nothing.
void DialogSelectSegment::setRegion(QString province, QString city)
{
    for (int row = 0; row < m_regionModel->rowCount(); ++row) {
        QStandardItem *provinceItem = m_regionModel->item(row);
        if (provinceItem->text() != province)
            continue;
        ui->treeView->expand(provinceItem->index());
        for (int child = 0; child < provinceItem->rowCount(); ++child) {
            QStandardItem *cityItem = provinceItem->child(child);
            if (cityItem->text() != city)
                continue;
            ui->treeView->setCurrentIndex(cityItem->index());
            m_province = province;
            m_city = city;
            queryRegion();
        }
    }
}

void DialogSelectSegment::on_treeView_clicked(const QModelIndex &index)
{
    // Province rows have no parent and are ignored. A city click stores both names and starts the
    // query.
    if (!index.parent().isValid())
        return;
    m_province = index.parent().data().toString();
    m_city = index.data().toString();
    queryRegion();
}

void DialogSelectSegment::queryRegion()
{
    // The grid shows the loading animation until onSegmentUpdateFinished, which also re-enables
    // the tree disabled below.
    showLoading();
    auto *query = new QueryPackRealPnum;
    connect(query, &RealPnumQuery::queryFinished, this, &DialogSelectSegment::onSegmentUpdateFinished);
    query->setAccountInfo(m_accountInfo);
    query->setRegion(m_province, m_city);
    // The query runs in its own thread. Its end comes back through queryFinished, carrying whether
    // the stored statistics belong to this region.
    query->start(QThread::InheritPriority);
    KeptFocus::disable(ui->treeView);
}

void DialogSelectSegment::showLoading()
{
    QTableWidget *table = ui->tableWidget;
    // Dropping to zero rows first removes every old item and cell widget. The loading label and
    // text then sit in the middle of four empty rows.
    table->setRowCount(0);
    table->setRowCount(4);
    auto *movie = new QLabel;
    movie->setMovie(m_loading);
    movie->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    table->setCellWidget(2, 1, movie);
    auto *text = new QTableWidgetItem(QStringLiteral("正在读取..."));
    text->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    table->setItem(2, 2, text);
}

void DialogSelectSegment::onSegmentUpdateFinished(bool current)
{
    KeptFocus::enable(ui->treeView);
    // When current is false, the grid stays empty (see refreshPackTable), but the fee line is
    // still refreshed.
    m_statisticsCurrent = current;
    refreshPackTable();
    showFeeInfo(selectedUpdateDays());
}

void DialogSelectSegment::refreshPackTable()
{
    // Before any city is chosen, the grid keeps its contents.
    if (m_city.isEmpty())
        return;
    const QString isp = selectedIsp();
    const int days = selectedUpdateDays();
    const QString state = selectedDownState();
    QStringList packs;
    // Statistics that may be another region's show as none, as after a failed query.
    if (m_statisticsCurrent) {
        WaitCursor wait;
        packs = ZxshDB::getShkjZxshPackRealPnum(days, isp, m_city,
                                                Account::fromMap(m_accountInfo).userCode(), state);
    }
    QTableWidget *table = ui->tableWidget;
    table->setRowCount(0);
    table->clear();
    // One row more than the full rows: 8 packs give 3 rows with the last one empty, and 5 packs
    // give 2.
    table->setRowCount(packs.size() / GridColumns + 1);
    int total = 0;
    for (int i = 0; i < packs.size(); ++i) {
        // Fields used: 0 is the pack id, 1 the real count, 2 the carrier code and 4 the downloads.
        const QStringList fields = packs.at(i).split(QLatin1Char(','));
        QString downloads = fields.value(4);
        // A missing downloads count becomes 0, and "9+" becomes 10 so that it parses as a number.
        if (downloads.isEmpty())
            downloads = QStringLiteral("0");
        else if (downloads == QLatin1String("9+"))
            downloads = QStringLiteral("10");
        total += fields.value(1).toInt();
        auto *item = new QTableWidgetItem;
        // Only the data is stored here; fillPackRow turns it into a cell widget when the row nears
        // the view.
        item->setData(Qt::UserRole, QStringLiteral("%1:%2:%3:%4")
                                        .arg(fields.value(0), fields.value(1), fields.value(2), downloads));
        table->setItem(i / GridColumns, i % GridColumns, item);
    }
    // Builds the cells visible at the current scroll position; the rest wait for
    // onSlideValueChanged.
    fillPackRow(table->verticalScrollBar()->value());
    ui->labelRealCount->setText(QString::fromUtf8(PackCountText).arg(packs.size()).arg(total));
}

void DialogSelectSegment::fillPackRow(int firstRow)
{
    QTableWidget *table = ui->tableWidget;
    const QString userCode = Account::fromMap(m_accountInfo).userCode();
    // With scroll value 10, rows 9 through 16 are built, capped at the row count.
    const int last = qMin(table->rowCount(), firstRow + LinesBelow);
    for (int row = qMax(firstRow - 1, 0); row < last; ++row) {
        for (int column = 0; column < GridColumns; ++column) {
            QTableWidgetItem *item = table->item(row, column);
            // Empty cells and cells already built are skipped, so scrolling back builds nothing
            // new.
            if (!item || table->cellWidget(row, column))
                continue;
            const QStringList parts = item->data(Qt::UserRole).toString().split(QLatin1Char(':'));
            auto *cell = new QWidget;
            auto *layout = new QHBoxLayout(cell);
            auto *badge = new XLabel;
            badge->setFixedSize(35, 35);
            auto *text = new QLabel;
            layout->addWidget(badge);
            layout->addWidget(text);
            layout->addStretch(1);
            // Data not in four parts gives a cell with a blank badge and no text.
            if (parts.size() == 4) {
                text->setText(QStringLiteral("%1[<font color =red>%2</font>]")
                                  .arg(packDate(parts.at(0)).toString(QStringLiteral("yyyy-MM-dd")),
                                       parts.at(1).toHtmlEscaped()));
                text->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
                text->setFixedSize(100, 30);
                // After the carrier code, the badge pixmap name ends in 1 for a pack this user has
                // ordered before and in 0 otherwise.
                const bool downloaded = ZxshDB::validatePacknoSelected(parts.at(0), userCode);
                const QString flag = downloaded ? QStringLiteral("1") : QStringLiteral("0");
                badge->setPixmap(QPixmap(QStringLiteral(":/ispimage/isp%1%2").arg(parts.at(2), flag)));
                // Counts show only when the account has a user code. A pack recorded locally but
                // counted 0 by the service still shows 1.
                if (!userCode.isEmpty()) {
                    const int count = parts.at(3).toInt();
                    if (count >= 1)
                        badge->setCount(count);
                    else if (downloaded)
                        badge->setCount(1);
                }
            }
            table->setCellWidget(row, column, cell);
        }
    }
}

void DialogSelectSegment::onSlideValueChanged(int value)
{
    fillPackRow(value);
}

bool DialogSelectSegment::eventFilter(QObject *watched, QEvent *event)
{
    // An event that TaskTable handles stops here; all others go on to QDialog.
    return TaskTable::switchSelectionMode(ui->tableWidget, event)
        || QDialog::eventFilter(watched, event);
}

void DialogSelectSegment::on_tableWidget_itemSelectionChanged()
{
    const QList<QTableWidgetItem *> selected = ui->tableWidget->selectedItems();
    // Sums field 1 of the selected items that have at least three parts. For example, packs of 120
    // and 80 show 2 packs and 200 numbers.
    int sum = 0;
    for (QTableWidgetItem *item : selected) {
        const QStringList parts = item->data(Qt::UserRole).toString().split(QLatin1Char(':'));
        if (parts.size() > 2)
            sum += parts.at(1).toInt();
    }
    showSelection(selected.size(), sum);
}

void DialogSelectSegment::showSelection(int packs, int realNumbers)
{
    ui->labelSelect->setText(QString::fromUtf8(SelectionText).arg(packs).arg(realNumbers));
}

void DialogSelectSegment::on_pushButtonClearSelect_clicked()
{
    const QList<QTableWidgetItem *> selected = ui->tableWidget->selectedItems();
    // With nothing selected, the label is left as it is.
    if (selected.isEmpty())
        return;
    for (QTableWidgetItem *item : selected)
        item->setSelected(false);
    showSelection(0, 0);
}

// Returns 0 when no period is checked. An order treats that as incomplete, and showFeeInfo shows
// the 7-day line for it.
int DialogSelectSegment::selectedUpdateDays() const
{
    const QList<QPair<QRadioButton *, int>> periods = {
        {ui->radioButton1, 1}, {ui->radioButton2, 2}, {ui->radioButton3, 3},   {ui->radioButton4, 4},
        {ui->radioButton5, 5}, {ui->radioButton6, 6}, {ui->radioButton7, 7},   {ui->radioButton30, 30},
        {ui->radioButton90, 90}, {ui->radioButton180, 180}};
    for (const auto &period : periods) {
        if (period.first->isChecked())
            return period.second;
    }
    return 0;
}

// Empty when no carrier is checked, which makes an order or a reservation refuse as incomplete.
QString DialogSelectSegment::selectedIsp() const
{
    const QList<QPair<QRadioButton *, const char *>> carriers = {
        {ui->allRB, "0"}, {ui->cmccRB, "1"}, {ui->cutcRB, "2"}, {ui->ctccRB, "3"}, {ui->xnRB, "6"}};
    for (const auto &carrier : carriers) {
        if (carrier.first->isChecked())
            return QLatin1String(carrier.second);
    }
    return QString();
}

// 1 asks for downloaded packs, 2 for not-downloaded packs and 0 for all, as passed to the pack
// query.
QString DialogSelectSegment::selectedDownState() const
{
    if (ui->radioButtonDown->isChecked())
        return QStringLiteral("1");
    if (ui->radioButtonNoDown->isChecked())
        return QStringLiteral("2");
    return QStringLiteral("0");
}

// Shows how many real numbers the account has downloaded in the period and how many it may still
// download.
void DialogSelectSegment::showFeeInfo(int days)
{
    const QString userHash = Account::fromMap(m_accountInfo).ssoHash();
    // Without a hash, only the sign-in hint shows, and the fee timer is not stopped.
    if (userHash.isEmpty()) {
        ui->labelTip->setText(QStringLiteral("<font color=red>您需要登录后才能获得资费信息</font>"));
        return;
    }
    // A local client for this one call; the connection below ties it to the dialog's client.
    vorn::VornLink2 client(KOVDataBase::getVornHost(), QLatin1String(VornPort));
    QString text;
    {
        WaitCursor wait;
        // The dialog's own client is aborted when the dialog goes; this call ends with it.
        connect(m_vorn, &vorn::VornLink2::canceled, &client, &vorn::VornLink2::abort);
        // The blocking call may outlive the dialog, and self alone tells afterwards whether the
        // members still exist.
        QPointer<DialogSelectSegment> self(this);
        text = client.getUserZXSHServiceInfo(userHash);
        if (!self)
            return;
    }
    const vorn::RespGetUserZXSHServiceInfo reply(text);
    if (reply.getRtnCode() == 1) {
        // The quota left is the smaller of the monthly margin and the self-select monthly margin.
        // For example, 1000−400=600 and 500−100=400 give 400.
        const int left = qMin(reply.getMonthMaxDownShzs().toInt() - reply.getMonthDownShzs().toInt(),
                              reply.getZxshMonthMaxDownShzs().toInt() - reply.getZxshMonthDownShzs().toInt());
        // Each line caps the period's own margin by that quota. A 7-day maximum of 300 with 250
        // used shows 250 downloaded and min(400, 50) = 50 left.
        const auto line = [left](const char *period, const QString &max, const QString &used) {
            return QString::fromUtf8(FeeText)
                .arg(QString::fromUtf8(period))
                .arg(used.toInt())
                .arg(qMin(left, max.toInt() - used.toInt()));
        };
        // Days 0 to 7 use the 7-day figures; 180, or any other value, shows the unknown text.
        if (days <= 7)
            ui->labelTip->setText(line("7天内实号数", reply.getZxshMonthMaxDownIn7dayShzs(),
                                       reply.getZxshMonthDownIn7dayShzs()));
        else if (days == 30)
            ui->labelTip->setText(line("1月内实号数", reply.getZxshMonthMaxDownIn1MonthShzs(),
                                       reply.getZxshMonthDownIn1MonthShzs()));
        else if (days == 90)
            ui->labelTip->setText(line("3月内实号数", reply.getZxshMonthMaxDownIn3MonthShzs(),
                                       reply.getZxshMonthDownIn3MonthShzs()));
        else
            ui->labelTip->setText(QStringLiteral("<font color=red>未知信息</font>"));
    } else {
        ui->labelTip->setText(QStringLiteral("<font color=red>无法获取资费信息，错误原因：%1</font>")
                                  .arg(reply.getRtnMemo().toHtmlEscaped()));
    }
    // Reached on success and on a refused call alike, so the timer fetches the quota only once.
    m_feeTimer->stop();
}

void DialogSelectSegment::onTimeOut()
{
    showFeeInfo(selectedUpdateDays());
}

void DialogSelectSegment::on_pushButtonSync_clicked()
{
    // The button stays disabled while the fee call blocks and is re-enabled only if the dialog
    // survives the call.
    ui->pushButtonSync->setEnabled(false);
    QPointer<DialogSelectSegment> self(this);
    onTimeOut();
    if (self)
        ui->pushButtonSync->setEnabled(true);
}

void DialogSelectSegment::on_pushButtonDetail_clicked()
{
    // Opens the payment page through an SSO-signed link for the signed-in hash.
    const QString userHash = Account::fromMap(m_accountInfo).ssoHash();
    if (userHash.isEmpty()) {
        ServerMessage::critical(this, QStringLiteral("提示"), QString::fromUtf8(SignedOffText), QMessageBox::Ok);
        return;
    }
    sso::SsoLink sso;
    QPointer<DialogSelectSegment> self(this);
    const QString link = sso::SignedLink::build(sso, sso::SignedLink::PayPage, userHash, QStringLiteral("xq_zxsh"));
    // Only web pages are handed to the browser.
    if (self)
        BrowserLink::open(this, QUrl(link), BrowserLink::Address::Hidden);
}

void DialogSelectSegment::on_pushButtonClose_clicked()
{
    reject();
}

void DialogSelectSegment::onUpdateMessage(QString mst, int rtCode)
{
    // Only code -3 is shown; other codes are dropped.
    if (rtCode == -3)
        ServerMessage::show(this, QMessageBox::Critical, QStringLiteral("系统通知"), mst);
}

// Each filter button reloads the grid from the local tables without a new query. The 7, 30, 90 and
// 180 day buttons below also refresh the fee line.
void DialogSelectSegment::on_radioButton1_clicked() { refreshPackTable(); }
void DialogSelectSegment::on_radioButton2_clicked() { refreshPackTable(); }
void DialogSelectSegment::on_radioButton3_clicked() { refreshPackTable(); }
void DialogSelectSegment::on_radioButton4_clicked() { refreshPackTable(); }
void DialogSelectSegment::on_radioButton5_clicked() { refreshPackTable(); }
void DialogSelectSegment::on_radioButton6_clicked() { refreshPackTable(); }
void DialogSelectSegment::on_allRB_clicked() { refreshPackTable(); }
void DialogSelectSegment::on_cmccRB_clicked() { refreshPackTable(); }
void DialogSelectSegment::on_cutcRB_clicked() { refreshPackTable(); }
void DialogSelectSegment::on_ctccRB_clicked() { refreshPackTable(); }
void DialogSelectSegment::on_xnRB_clicked() { refreshPackTable(); }
void DialogSelectSegment::on_radioButtonAll_clicked() { refreshPackTable(); }
void DialogSelectSegment::on_radioButtonDown_clicked() { refreshPackTable(); }
void DialogSelectSegment::on_radioButtonNoDown_clicked() { refreshPackTable(); }

void DialogSelectSegment::on_radioButton7_clicked()
{
    refreshPackTable();
    showFeeInfo(7);
}

void DialogSelectSegment::on_radioButton30_clicked()
{
    refreshPackTable();
    showFeeInfo(30);
}

void DialogSelectSegment::on_radioButton90_clicked()
{
    refreshPackTable();
    showFeeInfo(90);
}

void DialogSelectSegment::on_radioButton180_clicked()
{
    refreshPackTable();
    showFeeInfo(180);
}

// Joins the ids in row-major order with commas and appends "end", as in "A,B,end". The result is
// empty when nothing is selected.
QString DialogSelectSegment::selectedPackList() const
{
    QString list;
    const QTableWidget *table = ui->tableWidget;
    for (int row = 0; row < table->rowCount(); ++row) {
        for (int column = 0; column < GridColumns; ++column) {
            const QTableWidgetItem *item = table->item(row, column);
            if (item && item->isSelected())
                list += item->data(Qt::UserRole).toString().section(QLatin1Char(':'), 0, 0) + QLatin1Char(',');
        }
    }
    if (!list.isEmpty())
        list += QLatin1String("end");
    return list;
}

// The same sum the selection label shows.
int DialogSelectSegment::selectedRealCount() const
{
    int sum = 0;
    for (const QTableWidgetItem *item : ui->tableWidget->selectedItems()) {
        const QStringList parts = item->data(Qt::UserRole).toString().split(QLatin1Char(':'));
        if (parts.size() > 2)
            sum += parts.at(1).toInt();
    }
    return sum;
}

// Reads the flag set by setAccountInfo; when signed off, it warns and refuses.
bool DialogSelectSegment::checkSignedOn()
{
    if (m_signedOff == 1) {
        ServerMessage::critical(this, QStringLiteral("提示"), QString::fromUtf8(SignedOffText), QMessageBox::Ok);
        return false;
    }
    return true;
}

// Returns true to stop the order: on an empty selection, or when some selected packs were ordered
// before and the answer is not Yes.
bool DialogSelectSegment::checkSelectedPacks()
{
    const QList<QTableWidgetItem *> selected = ui->tableWidget->selectedItems();
    const QString userCode = Account::fromMap(m_accountInfo).userCode();
    int orderedBefore = 0;
    for (const QTableWidgetItem *item : selected) {
        const QString packId = item->data(Qt::UserRole).toString().section(QLatin1Char(':'), 0, 0);
        if (ZxshDB::validatePacknoSelected(packId, userCode))
            ++orderedBefore;
    }
    if (selected.isEmpty()) {
        ServerMessage::critical(this, QStringLiteral("提示"), QStringLiteral("你至少要选择一个实号包！"),
                              QMessageBox::Ok);
        return true;
    }
    if (orderedBefore > 0) {
        return ServerMessage::question(nullptr, QStringLiteral("确认"),
                                     QStringLiteral("您选择的实号包中，其中%1个已经下载过，是否重复下载？")
                                         .arg(orderedBefore),
                                     QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
               != QMessageBox::Yes;
    }
    return false;
}

// Runs the checked period's handler again, so the grid marks the packs just ordered and the fee
// line shows the new counts. Other periods refresh nothing.
void DialogSelectSegment::reselectPeriod()
{
    if (ui->radioButton7->isChecked())
        on_radioButton7_clicked();
    else if (ui->radioButton30->isChecked())
        on_radioButton30_clicked();
    else if (ui->radioButton90->isChecked())
        on_radioButton90_clicked();
}

// Orders the download of the selected packs in steps: checks, confirmation, quota, verification,
// submission, then the local record.
void DialogSelectSegment::on_pushButtonToDown_clicked()
{
    if (!checkSignedOn())
        return;
    // Read once before any question, so the order uses the selection and region as they were at
    // the click.
    const QString packList = selectedPackList();
    DebugLine::write(QStringLiteral("Pack list: \"%1\"").arg(packList));
    const int days = selectedUpdateDays();
    const QString isp = selectedIsp();
    const QString province = m_province;
    const QString city = m_city;
    const int realCount = selectedRealCount();
    const QString clickTime = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    const QString userCode = Account::fromMap(m_accountInfo).userCode();
    const QString userHash = Account::fromMap(m_accountInfo).ssoHash();

    QPointer<DialogSelectSegment> self(this);
    if (checkSelectedPacks() || !self)
        return;
    // days < 1 means no period is checked.
    if (province.isEmpty() || city.isEmpty() || isp.isEmpty() || days < 1) {
        ServerMessage::critical(this, QStringLiteral("系统通知"), QStringLiteral("您选择的数据不完整！"),
                              QMessageBox::Ok);
        return;
    }
    // This server parameter caps the real numbers per order; a selection above it is refused.
    const int limit = KOVDataBase::getSrvParam(QStringLiteral("vorn2")).value(QStringLiteral("ZxshPnumMaxSize")).toInt();
    if (realCount > limit) {
        ServerMessage::critical(this, QStringLiteral("提示"),
                              QStringLiteral("一次选择实号数量的最大值为[%1]，请重新选择").arg(limit),
                              QMessageBox::Ok);
        return;
    }
    if (ServerMessage::question(nullptr, QStringLiteral("确认"), QStringLiteral("此次下载需要扣除下载量，是否继续？"),
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
            != QMessageBox::Yes
        || !self)
        return;

    QString text;
    {
        WaitCursor wait;
        text = m_vorn->getUserZXSHServiceInfo(userHash);
    }
    if (!self)
        return;
    const vorn::RespGetUserZXSHServiceInfo service(text);
    if (service.getRtnCode() < 1) {
        ServerMessage::show(this, QMessageBox::Critical, QStringLiteral("提示"), service.getRtnMemo());
        return;
    }
    const int used = service.getMonthDownShzs().toInt();
    // Orders at most the monthly margin: 500 selected, with a maximum of 1000 and 700 used, orders
    // 300. With no margin left, the order stops here.
    const int count = qMin(realCount, service.getMonthMaxDownShzs().toInt() - used);
    if (count < 1) {
        ServerMessage::critical(this, QStringLiteral("提示"),
                              QStringLiteral("您的余额已不足，已经下载%1条实号").arg(used), QMessageBox::Ok);
        return;
    }
    {
        WaitCursor wait;
        // The verification sends "count,days", for example "300,7".
        text = m_vorn->userServiceVerify(QStringLiteral("SubmitZxshTask"),
                                         QStringLiteral("%1,%2").arg(count).arg(days), userHash);
    }
    if (!self)
        return;
    const vorn::RespUserServiceVerify verify(text);
    if (verify.getRtnCode() < 1) {
        ServerMessage::show(this, QMessageBox::Critical, QStringLiteral("提示"), verify.getRtnMemo());
        return;
    }

    // Disabled from here on; every path that keeps the dialog re-enables it at the end.
    ui->pushButtonToDown->setEnabled(false);
    {
        WaitCursor wait;
        // The pack list goes as selectedPackList built it, with the clamped count rather than the
        // selected total.
        text = m_vorn->submitZxshTask(province, city, QString::number(days), isp, QStringLiteral("1"), packList,
                                      QString(), QString::number(count), userHash);
    }
    if (!self)
        return;
    const vorn::RespSubmitZxshTask submitted(text);
    // The local record is stored only after the service accepts, using the id the service
    // returned.
    if (submitted.getRtnCode() == 1) {
        // The service has the order: a record not stored comes with the next sync of the tasks
        // (zxshDownDataUpdated), but for its packs' marks.
        if (ZxshDB::addShkjZxshTask(submitted.getSSID(), userCode, province, city, clickTime, QString(), days, isp,
                                    QStringLiteral("1"), packList, QString(), count, 0)
            == 0)
            ServerMessage::information(this, QStringLiteral("系统通知"),
                                       QStringLiteral("您选择的%1%2的号码已经添加下载列表！").arg(province, city),
                                       QMessageBox::Ok);
        else
            ServerMessage::warning(this, QStringLiteral("系统通知"),
                                   QStringLiteral("您选择的%1%2的号码已经添加下载列表，但本地记录未能保存，"
                                                  "将在下次同步时补全！")
                                       .arg(province, city),
                                   QMessageBox::Ok);
    } else {
        ServerMessage::show(this, QMessageBox::Critical, QStringLiteral("系统通知"), submitted.getRtnMemo());
    }
    // Both outcomes go on to refresh the grid and tell listeners.
    if (!self)
        return;
    reselectPeriod();
    emit zxshDownDataUpdated();
    if (self)
        ui->pushButtonToDown->setEnabled(true);
}

// Reserves the chosen city for the checked carrier; success closes the dialog with m_reserved set.
void DialogSelectSegment::on_pushButtonOrder_clicked()
{
    if (!checkSignedOn())
        return;
    const QString isp = selectedIsp();
    // Unlike an order, a reservation needs no period.
    if (m_province.isEmpty() || m_city.isEmpty() || isp.isEmpty()) {
        ServerMessage::critical(this, QStringLiteral("系统通知"), QStringLiteral("您选择的数据不完整！"),
                              QMessageBox::Ok);
        return;
    }
    QPointer<DialogSelectSegment> self(this);
    if (ServerMessage::question(nullptr, QStringLiteral("确认"),
                              QStringLiteral("您需要预约[%1][%2]地区吗？").arg(m_province, m_city),
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
            != QMessageBox::Yes
        || !self)
        return;
    QString text;
    {
        WaitCursor wait;
        text = m_vorn->submitHmyy(m_province, m_city, isp, Account::fromMap(m_accountInfo).ssoHash());
    }
    if (!self)
        return;
    const vorn::RespSubmitHmyy reply(text);
    if (reply.getRtnCode() == 1) {
        ServerMessage::information(this, QStringLiteral("系统通知"),
                                 QStringLiteral("您预约的%1%2的号码成功！").arg(m_province, m_city), QMessageBox::Ok);
        // The information box may outlive the dialog, so accept runs only if the dialog remains.
        if (!self)
            return;
        m_reserved = true;
        emit zxshReserveDataUpdated();
        accept();
    } else {
        ServerMessage::show(this, QMessageBox::Critical, QStringLiteral("系统通知"), reply.getRtnMemo());
    }
}
