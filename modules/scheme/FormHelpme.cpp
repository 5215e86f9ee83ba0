/*
 * Builds phone numbers from chosen segments and filter rules on a worker thread, exports them to
 * text files on another worker thread, and keeps a history of exports. Segments come from the
 * selection dialog or from a single-segment network query. Their raw values sit in UserRole of
 * columns 0 to 8, and the shown statistics sit in columns 9 to 15, with bar and star widgets
 * created only for rows near the viewport. A build's result model replaces numberModel in
 * onNumberBuilt. A successful export records a history row, and segments and rules used by
 * selected history rows are left out of the next build. Build and export disable the three command
 * buttons until endWork enables them again.
 */
#include "FormHelpme.h"
#include "ui_FormHelpme.h"

#include "DialogSaveOutput_p.h"

#include <base/DebugLine.h>
#include <core/engine/NumberBuild.h>
#include <core/engine/NumberExport.h>
#include <core/engine/NumberListModel.h>
#include <core/engine/NumberReg.h>
#include <core/widgets/CacheWebView.h>
#include <database/KOVDataBase.h>
#include <numchk-client/SegmentUpdate.h>
#include <shared/common/CountText.h>
#include <shared/common/ModalDialog.h>
#include <shared/common/ModalFileDialog.h>
#include <shared/common/ServerMessage.h>
#include <shared/common/StartFolder.h>
#include <shared/common/TabChain.h>
#include <shared/common/TaskTable.h>
#include <shared/segments/DialogSelectSegment2.h>
#include <shared/segments/SegmentCells.h>
#include <shared/segments/TableRows.h>

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QMovie>
#include <QPointer>
#include <QRegExpValidator>
#include <QScrollBar>
#include <QSet>

namespace {

// Segment table: value columns 0 to 8, shown statistics 9 to 15.
constexpr int kCityColumn = 0;
// The segment column holds the key that appendList uses to skip duplicates, and the numbers built
// come from it.
constexpr int kSegmentColumn = 1;
// Sample and recommendation values drive the bar and star widgets drawn in columns 13 and 14.
constexpr int kSampleColumn = 6;
constexpr int kRecommendColumn = 7;
constexpr int kAgeValueColumn = 8;
constexpr int kBarColumn = 13;
constexpr int kStarColumn = 14;
constexpr int kAgeColumn = 15;
// Value columns 0 to 8 plus shown columns 9 to 15.
constexpr int kSegmentColumns = 16;
// The placeholder has no item in row 0, which every loop over the segment table reads as "no
// segments".
constexpr int kSegmentPlaceholderRows = 9;
// renderViewPort creates widgets for this many rows, starting one row above the scroll position.
constexpr int kRowsDrawn = 20;
// The fields of a quick-query reply: segment, four shares, samples, recommendation, age.
constexpr int kQueryFields = 8;

// History table.
constexpr int kHistoryPlaceholderRows = 4;
// UserRole of history column 1 holds the comma list of segments and column 2 that of rule ids
// (fields 4 and 5 of a history row).
constexpr int kHistorySegmentsColumn = 1;
constexpr int kHistoryRulesColumn = 2;

// A build taking every suffix makes 10,000 numbers a segment.
constexpr int kMaxSegmentsWithoutRule = 1000;
// User scheme ids are stored in the rule combo shifted by this amount, so a value above it marks a
// user scheme: user id 3 becomes 10003.
constexpr int kUserSchemeOffset = 10000;

} // namespace

FormHelpme::FormHelpme(QWidget *parent)
    : ServicePage(parent)
    , ui(new Ui::FormHelpme)
{
    ui->setupUi(this);

    // The view has no parent here and the destructor deletes it.
    helpView = new CacheWebView;
    helpView->setObjectName(QStringLiteral("helpView"));
    helpView->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Matches the number list's height limits, so swapping the two views does not resize the step.
    helpView->setMinimumHeight(ui->listViewNumber->minimumHeight());
    helpView->setMaximumHeight(ui->listViewNumber->maximumHeight());
    pageAds = KOVDataBase::getLocalPageAds();
    ui->verticalLayoutCachewebview->addWidget(helpView);
    // The help panel stands in for the number list while it is empty.
    TabChain::link({ui->listViewNumber, helpView});
    const QString helpUrl = pageAds.value(QStringLiteral("ad_app2_help"));
    // Pages are cached in "cache" next to the application's folder.
    helpView->setPageUrl(helpUrl, QCoreApplication::applicationDirPath() + QStringLiteral("/../cache"));

    workingMovie = new QMovie(QStringLiteral(":/working.gif"));
    ui->labelWorking->setMovie(workingMovie);
    workingMovie->start();
    ui->labelWorking->hide();

    // saveRule uses this signal to select the scheme it has just added.
    connect(this, &FormHelpme::currentIndexChanged, ui->ruleComboBox, &QComboBox::setCurrentIndex);
    // Header clicks on a shown statistics column sort its value column (sortByColumnOffset).
    connect(ui->segTableWidget->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &FormHelpme::sortByColumnOffset);
    ui->commandLinkButtonExport->setEnabled(false);
    ui->commandLinkButtonClear->setEnabled(false);

    // numberModel must exist before setDefaultNumberState, which clears it and sets it on the list
    // view; showModel replaces it later.
    numberModel = new NumberListModel;
    // No column is sorted until the user clicks one: the history stays newest first.
    ui->historyTableWidget->horizontalHeader()->setSortIndicator(-1, Qt::DescendingOrder);
    setDefaultSegState();
    setDefaultNumberState();
    // Clearing the combo and adding the first entry makes index 0 current, and its handler lists
    // every rule unticked.
    fetchRules();
    fetchHistory();

    ui->lineEditSeg->setValidator(new QRegExpValidator(NumberReg::getSegmentReg(), this));
    // Stays off until on_lineEditSeg_textChanged sees a segment that is valid and known.
    ui->pushButtonQuick->setEnabled(false);
    // Scrolling draws the bar and star widgets of the rows that come into view.
    connect(ui->segTableWidget->verticalScrollBar(), &QScrollBar::valueChanged, this, &FormHelpme::onSliderMoved);
    ui->segTableWidget->installEventFilter(this);
    ui->historyTableWidget->installEventFilter(this);

    ui->commandLinkButtonBuildNumber->setIcon(QIcon(QStringLiteral(":/build-num.png")));
    ui->commandLinkButtonClear->setIcon(QIcon(QStringLiteral(":/clear-num.png")));
    ui->commandLinkButtonExport->setIcon(QIcon(QStringLiteral(":/export-num.png")));
}

FormHelpme::~FormHelpme()
{
    // The workers read or deliver numberModel: they end before it goes. A quick query only
    // waits on the network; it deletes itself when its run ends.
    delete numberBuild;
    delete numberExport;
    // Disconnecting keeps a late signal from the running query away from this page; the query's
    // deleteLater connection still removes it.
    if (segmentQuery)
        segmentQuery->disconnect(this);
    delete numberModel;
    delete ui;
    delete workingMovie;
    delete helpView;
    DebugLine::write(QStringLiteral("FormHelpme Destroyed."));
}

bool FormHelpme::eventFilter(QObject *watched, QEvent *event)
{
    // A key on either table switches both.
    return TaskTable::switchSelectionMode({ui->segTableWidget, ui->historyTableWidget}, event)
        || QWidget::eventFilter(watched, event);
}

// Shows the help panel instead of the list and keeps the emptied model attached to the view.
void FormHelpme::setDefaultNumberState()
{
    helpView->show();
    ui->listViewNumber->hide();
    numberModel->clear();
    ui->listViewNumber->setModel(numberModel);
    ui->listViewNumber->setEnabled(false);
    ui->listViewNumber->setSelectionMode(QAbstractItemView::NoSelection);
}

// Keeps the current rows in order and appends each added row whose segment is not present yet. For
// example, current 1390, 1391 plus added 1391, 1392 gives 1390, 1391, 1392.
QList<QStringList> FormHelpme::appendList(QList<QStringList> current, QList<QStringList> added)
{
    QSet<QString> present;
    for (const QStringList &row : qAsConst(current))
        present.insert(row.value(kSegmentColumn));
    QList<QStringList> rows = current;
    for (const QStringList &row : qAsConst(added)) {
        if (!present.contains(row.value(kSegmentColumn)))
            rows << row;
    }
    return rows;
}

// Reads back the raw UserRole values of columns 0 to 8, row by row. The first row missing one of
// those items ends the walk, so the placeholder table gives an empty list.
QList<QStringList> FormHelpme::getCurrentSegmentsInfo()
{
    QList<QStringList> rows;
    const QTableWidget *table = ui->segTableWidget;
    for (int row = 0; row < table->rowCount(); ++row) {
        QStringList fields;
        for (int column = kCityColumn; column <= kAgeValueColumn; ++column) {
            const QTableWidgetItem *item = table->item(row, column);
            if (!item)
                return rows;
            fields << item->data(Qt::UserRole).toString();
        }
        rows << fields;
    }
    return rows;
}

// Bar and star widgets are removed before the rows go, and the column count is reset to 0, so the
// table is rebuilt from scratch each time.
void FormHelpme::initTable(int rows)
{
    QTableWidget *table = ui->segTableWidget;
    for (int row = 0; row < table->rowCount(); ++row) {
        table->removeCellWidget(row, kStarColumn);
        table->removeCellWidget(row, kBarColumn);
    }
    table->setRowCount(0);
    table->setColumnCount(0);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setColumnCount(kSegmentColumns);
    table->setHorizontalHeaderLabels(
        {QStringLiteral("地区"), QStringLiteral("号段"), QStringLiteral("实号"), QStringLiteral("空号"),
         QStringLiteral("停机"), QStringLiteral("关机"), QStringLiteral("样本数量"), QStringLiteral("推荐度"),
         QStringLiteral("更新时间"), QStringLiteral("实号"), QStringLiteral("空号"), QStringLiteral("停机"),
         QStringLiteral("关机"), QStringLiteral("样本数量"), QStringLiteral("推荐度"), QStringLiteral("更新时间")});
    table->setShowGrid(false);
    table->setAlternatingRowColors(true);
    table->horizontalHeader()->setStyleSheet(QStringLiteral("font:12px"));
    // Value columns 2 to 8 get width 0, so their data is seen only through the statistics columns
    // 9 to 15.
    SegmentCells::sizeColumns(table, {60, 60, 0, 0, 0, 0, 0, 0, 0, 38, 38, 38, 38, 120, 100, 75});
    table->setRowCount(rows);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The statistics columns are wider than the step's box: the user scrolls to them.
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setFixedWidth(40);
    table->verticalHeader()->hide();
    // Sorting is turned on after the rows are set. Filling the rows is left to TableRows::set.
    table->setSortingEnabled(true);
}

void FormHelpme::setDefaultSegState()
{
    initTable(kSegmentPlaceholderRows);
    // The hint sits in the bar column, so row 0 stays without a city item and reads as empty.
    ui->segTableWidget->setItem(4, kBarColumn, new QTableWidgetItem(QStringLiteral("请选择号段")));
    ui->segTableWidget->setEnabled(false);
}

void FormHelpme::fetchSegments(QList<QStringList> rows)
{
    QTableWidget *table = ui->segTableWidget;
    initTable(rows.size());
    table->setEnabled(true);
    for (int row = 0; row < rows.size(); ++row) {
        const QStringList &fields = rows.at(row);
        QMap<int, QTableWidgetItem *> items;
        // Only the first nine fields (columns 0 to 8) are used, and extra fields are ignored.
        for (int i = 0; i < fields.size() && i <= kAgeValueColumn; ++i) {
            const QString &text = fields.at(i);
            // The region shows at most 4 characters; every other value column shows an int so that
            // it sorts by value. The full text goes into the item through valueItem.
            const QVariant shown = i == kCityColumn ? QVariant(text.left(4)) : QVariant(text.toInt());
            items.insert(i, SegmentCells::valueItem(text, shown));
            // Fields 2 to 5 (the four shares) are also shown in columns 9 to 12 with a percent
            // sign: "87" in field 2 becomes "87%" in column 9.
            if (i >= 2 && i <= 5)
                items.insert(i + 7, SegmentCells::textItem(text + QLatin1Char('%')));
            if (i == kAgeValueColumn)
                items.insert(kAgeColumn, SegmentCells::textItem(SegmentCells::ageText(text.toInt())));
        }
        TableRows::set(table, row, items);
    }
    // Only the rows around the current scroll position get their widgets now.
    renderViewPort(table->verticalScrollBar()->value());
}

void FormHelpme::renderViewPort(int first)
{
    QTableWidget *table = ui->segTableWidget;
    // Example: first = 30 with 40 rows handles rows 29 to 39; first = 0 handles rows 0 to 19.
    const int end = qMin(table->rowCount(), first + kRowsDrawn);
    for (int row = qMax(first - 1, 0); row < end; ++row) {
        // A row that already has a bar is skipped, so each row gets its widgets once until
        // initTable runs again.
        if (table->cellWidget(row, kBarColumn))
            continue;
        const QTableWidgetItem *sample = table->item(row, kSampleColumn);
        const QTableWidgetItem *recommend = table->item(row, kRecommendColumn);
        if (!sample || !recommend)
            continue;
        table->setCellWidget(row, kBarColumn, createSampleLabel(sample->data(Qt::UserRole).toDouble()));
        table->setCellWidget(row, kStarColumn, createNumberLabel(recommend->data(Qt::UserRole).toDouble()));
    }
}

QLabel *FormHelpme::createSampleLabel(double value)
{
    return SegmentCells::sampleLabel(value);
}

QLabel *FormHelpme::createNumberLabel(double value)
{
    return SegmentCells::starLabel(value);
}

// Entry 0 is the prompt with data 0. System schemes keep their ids and user schemes get ids
// shifted by kUserSchemeOffset, each group in ascending id order.
void FormHelpme::fetchRules()
{
    ui->ruleComboBox->clear();
    ui->ruleComboBox->addItem(QStringLiteral("请选择筛号方案"), 0);
    const QMap<int, QString> system = KOVDataBase::getSysSolutions();
    for (auto it = system.cbegin(); it != system.cend(); ++it)
        ui->ruleComboBox->addItem(it.value(), it.key());
    const QMap<int, QString> user = KOVDataBase::getUserSolutions();
    for (auto it = user.cbegin(); it != user.cend(); ++it)
        ui->ruleComboBox->addItem(it.value(), it.key() + kUserSchemeOffset);
    ui->ruleComboBox->setCurrentIndex(0);
}

void FormHelpme::initHistoryTable(int rows)
{
    QTableWidget *table = ui->historyTableWidget;
    table->setColumnCount(3);
    table->setHorizontalHeaderLabels({QStringLiteral("日期"), QStringLiteral("地区"), QStringLiteral("号码数量")});
    table->setRowCount(rows);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setAlternatingRowColors(true);
    table->setShowGrid(false);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->horizontalHeader()->setFixedHeight(32);
    table->verticalHeader()->setFixedWidth(30);
    table->verticalHeader()->setDefaultSectionSize(32);
    table->verticalHeader()->hide();
    table->setColumnWidth(0, 110);
    table->setColumnWidth(1, 120);
    table->setColumnWidth(2, 130);
    table->setSortingEnabled(true);
}

void FormHelpme::setDefaultHistoryState()
{
    // The placeholder leaves row 0 without items, so the loops over selected history rows stop at
    // once.
    initHistoryTable(kHistoryPlaceholderRows);
    auto *item = new QTableWidgetItem(QStringLiteral("暂无数据"));
    item->setTextAlignment(Qt::AlignCenter);
    ui->historyTableWidget->setItem(1, 1, item);
    ui->historyTableWidget->setEnabled(false);
}

void FormHelpme::fetchHistory()
{
    QTableWidget *table = ui->historyTableWidget;
    table->clearSelection();
    // clear() also drops the header labels, which initHistoryTable sets again.
    table->clear();
    const QList<QStringList> history = KOVDataBase::getAllBuildHistory();
    if (history.isEmpty()) {
        table->setRowCount(0);
        setDefaultHistoryState();
        return;
    }
    table->setRowCount(0);
    initHistoryTable(history.size());
    table->setEnabled(true);
    for (int row = 0; row < history.size(); ++row) {
        QMap<int, QTableWidgetItem *> items;
        for (int column = 0; column < 3; ++column) {
            auto *item = new QTableWidgetItem(history.at(row).value(column));
            // UserRole of column c holds field c + 3: the record id for column 0 (used by delete),
            // and the segment and rule lists for columns 1 and 2.
            item->setData(Qt::UserRole, history.at(row).value(column + 3));
            items.insert(column, item);
        }
        TableRows::set(table, row, items);
    }
}

QStringList FormHelpme::filterSegments(QStringList segments)
{
    return filterByHistory(segments, kHistorySegmentsColumn);
}

QStringList FormHelpme::filterRuleIds(QStringList ruleIds)
{
    return filterByHistory(ruleIds, kHistoryRulesColumn);
}

// Example: a selected row that used "1390,1391" turns the list 1390, 1392 into 1392 alone.
QStringList FormHelpme::filterByHistory(QStringList list, int column)
{
    const QTableWidget *table = ui->historyTableWidget;
    // What the selected rows used; the placeholder (a row without item) ends the walk.
    QSet<QString> used;
    for (int row = 0; row < table->rowCount(); ++row) {
        const QTableWidgetItem *first = table->item(row, 0);
        if (!first)
            break;
        const QTableWidgetItem *item = table->item(row, column);
        if (first->isSelected() && item) {
            const QStringList parts = item->data(Qt::UserRole).toString().split(QLatin1Char(','), Qt::KeepEmptyParts);
            for (const QString &part : parts)
                used.insert(part);
        }
    }
    QStringList kept;
    for (const QString &element : qAsConst(list)) {
        if (!used.contains(element))
            kept << element;
    }
    return kept;
}

QString FormHelpme::number2Thousandth(int count)
{
    return CountText::grouped(count);
}

void FormHelpme::on_step1PB_clicked()
{
    // The modal dialog runs an event loop that can destroy the page; the QPointer is checked
    // before this is used again.
    const QPointer<FormHelpme> self(this);
    ModalDialog<DialogSelectSegment2> dialog(new DialogSelectSegment2(this));
    if (dialog.exec() != QDialog::Accepted || !self)
        return;
    const QList<QStringList> selected = dialog->getSelectedSegmentsInfo();
    if (selected.isEmpty())
        return;
    // Depending on the dialog, the selection is appended without duplicate segments or replaces
    // the table.
    fetchSegments(dialog->isAppend() ? appendList(getCurrentSegmentsInfo(), selected) : selected);
}

void FormHelpme::on_ruleComboBox_currentIndexChanged(int index)
{
    ui->ruleListWidget->clear();
    // Data above 10000 is a user scheme (10003 reads user id 3). Data from 1 up is a system
    // scheme, and 0, the prompt, ticks nothing.
    const int data = ui->ruleComboBox->itemData(index).toInt();
    QList<int> ruleIds;
    if (data > kUserSchemeOffset)
        ruleIds = KOVDataBase::getRuleIdByUserSlnID(data - kUserSchemeOffset);
    else if (data >= 1)
        ruleIds = KOVDataBase::getRuleIdBySysSlnID(data);
    const QMap<int, QString> rules = KOVDataBase::getAllRuleNames();
    // Every rule is listed, and rules in the chosen scheme start ticked.
    for (auto it = rules.cbegin(); it != rules.cend(); ++it) {
        auto *item = new QListWidgetItem(it.value());
        item->setData(Qt::UserRole, it.key());
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(ruleIds.contains(it.key()) ? Qt::Checked : Qt::Unchecked);
        ui->ruleListWidget->addItem(item);
    }
}

void FormHelpme::on_ruleListWidget_itemClicked(QListWidgetItem *)
{
}

void FormHelpme::on_ruleListWidget_itemChanged(QListWidgetItem *)
{
}

void FormHelpme::on_saveRulePB_clicked()
{
    const QPointer<FormHelpme> self(this);
    ModalDialog<QInputDialog> dialog(new QInputDialog(this));
    dialog->setWindowTitle(QStringLiteral("Halvane"));
    dialog->setLabelText(QStringLiteral("请输入设置的规则名称："));
    dialog->setOkButtonText(QStringLiteral("确定"));
    dialog->setCancelButtonText(QStringLiteral("取消"));
    // A cancel, or a page destroyed while the dialog was open, stores nothing.
    if (dialog.exec() != QDialog::Accepted || !self)
        return;
    QStringList ruleIds;
    for (int i = 0; i < ui->ruleListWidget->count(); ++i) {
        const QListWidgetItem *item = ui->ruleListWidget->item(i);
        if (item->checkState() == Qt::Checked)
            ruleIds << item->data(Qt::UserRole).toString();
    }
    if (!KOVDataBase::addUserSolution(dialog->textValue(), ruleIds)) {
        // Nothing was stored: the list and the ticked rules stay as they are for another try.
        ServerMessage::critical(this, QStringLiteral("提示"), QStringLiteral("自定义方案保存失败!"), QMessageBox::Ok);
        return;
    }
    fetchRules();
    // Selects the last combo entry, which comes from the ascending walk over user ids, through the
    // signal that is connected to setCurrentIndex.
    emit currentIndexChanged(ui->ruleComboBox->count() - 1);
}

void FormHelpme::on_delRulePB_clicked()
{
    const int data = ui->ruleComboBox->currentData().toInt();
    if (data > kUserSchemeOffset) {
        if (!KOVDataBase::delUserSolution(data - kUserSchemeOffset)) {
            // Nothing was deleted: the rule set stays listed.
            ServerMessage::critical(this, QStringLiteral("提示"), QStringLiteral("自定义方案删除失败!"), QMessageBox::Ok);
            return;
        }
        // The information box is modal; the QPointer keeps fetchRules from running on a destroyed
        // page.
        const QPointer<FormHelpme> self(this);
        ServerMessage::information(this, QStringLiteral("提示"), QStringLiteral("自定义方案删除成功!"), QMessageBox::Ok);
        if (self)
            fetchRules();
    } else if (data >= 1) {
        ServerMessage::critical(this, QStringLiteral("提示"), QStringLiteral("内置方案，不能删除!"), QMessageBox::Ok);
    }
}

void FormHelpme::onNumberBuilt(NumberListModel *model)
{
    // The worker is stopped and waited for before it is deleted, so its thread is not destroyed
    // while it still runs.
    if (numberBuild) {
        numberBuild->abort();
        KOVDataBase::waitFor(numberBuild);
        delete numberBuild;
        numberBuild = nullptr;
    }
    // The built model replaces numberModel, and showModel deletes the old one.
    showModel(model);
    helpView->hide();
    ui->listViewNumber->show();
    ui->listViewNumber->setEnabled(true);
    // The count is kept for the history row that a later successful export records.
    buildCount = model->getCount();
    endWork();
}

void FormHelpme::onExportFinished()
{
    if (numberExport) {
        numberExport->abort();
        KOVDataBase::waitFor(numberExport);
        delete numberExport;
        numberExport = nullptr;
    }
    // A failed export keeps the numbers, so the user can export them again; no history.
    if (!m_exportError.isEmpty()) {
        const QString error = m_exportError;
        m_exportError.clear();
        endWork();
        const QStringList lines = QStringList{error} + m_exportRenamed;
        m_exportRenamed.clear();
        ServerMessage::critical(this, QStringLiteral("错误"), lines.join(QLatin1Char('\n')), QMessageBox::Ok);
        return;
    }
    // The export stands either way; the user is told when its history row is missing.
    const bool recorded = KOVDataBase::addBuildSolution(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")),
                                                        buildRegion, buildCount, buildSegments.join(QLatin1Char(',')),
                                                        buildRuleIds.join(QLatin1Char(',')));
    fetchHistory();
    // After success, the numbers are dropped; endWork then sees a count of 0 and leaves clear and
    // export disabled.
    numberModel->clear();
    endWork();
    setDefaultNumberState();
    QStringList lines = QStringList{QStringLiteral("导出完成!")} + m_exportRenamed;
    if (!recorded)
        lines << QStringLiteral("本次生成记录未能保存到历史记录。");
    m_exportRenamed.clear();
    ServerMessage::information(this, QStringLiteral("提示"), lines.join(QLatin1Char('\n')), QMessageBox::Ok);
}

void FormHelpme::onProgressMaxUpdated(int max)
{
    ui->progressBar->setRange(0, max);
    ui->progressBar->setValue(0);
}

void FormHelpme::onProgressUpdated(int current)
{
    ui->progressBar->setValue(current);
}

void FormHelpme::on_pushButtonClearSeg_clicked()
{
    setDefaultSegState();
}

void FormHelpme::on_pushButtonDelHistory_clicked()
{
    const QTableWidget *table = ui->historyTableWidget;
    bool deleted = true;
    // Every selected history row is tried even after a failure; a single message reports any
    // failure once the list has been refreshed.
    for (int row = 0; row < table->rowCount(); ++row) {
        const QTableWidgetItem *item = table->item(row, 0);
        if (!item)
            break;
        if (item->isSelected() && !KOVDataBase::delUserBuildSolution(item->data(Qt::UserRole).toInt()))
            deleted = false;
    }
    fetchHistory();
    if (!deleted)
        ServerMessage::critical(this, QStringLiteral("提示"), QStringLiteral("历史记录删除失败!"), QMessageBox::Ok);
}

void FormHelpme::on_pushButtonDelSeg_clicked()
{
    QTableWidget *table = ui->segTableWidget;
    // The index does not advance after a removal, because the next row moves up into it.
    for (int row = 0; row < table->rowCount();) {
        const QTableWidgetItem *item = table->item(row, kCityColumn);
        if (item && item->isSelected())
            table->removeRow(row);
        else
            ++row;
    }
    // Deleting the last row brings back the placeholder, so the build sees an empty table.
    if (table->rowCount() == 0)
        setDefaultSegState();
}

void FormHelpme::sortByColumnOffset(int column)
{
    QTableWidget *table = ui->segTableWidget;
    // Shown columns 9 to 15 map to value columns 2 to 8: a click on 13 sorts column 6, the integer
    // sample count. Other columns sort themselves.
    const int valueColumn = column >= 9 && column <= 15 ? column - 7 : column;
    // Through the model: QTableWidget::sortItems() would move the header's sort indicator
    // to the hidden column, and the next click on the shown one would not reverse the order.
    table->model()->sort(valueColumn, table->horizontalHeader()->sortIndicatorOrder());
    // The rows have moved, so the rows now in view may still need widgets.
    renderViewPort(table->verticalScrollBar()->value());
}

void FormHelpme::on_pushButtonClearHistory_clicked()
{
    const bool cleared = KOVDataBase::delAllUserBuildSolution();
    fetchHistory();
    if (!cleared)
        ServerMessage::critical(this, QStringLiteral("提示"), QStringLiteral("历史记录删除失败!"), QMessageBox::Ok);
}

void FormHelpme::onSliderMoved(int value)
{
    renderViewPort(value);
}

void FormHelpme::on_ruleListWidget_clicked(const QModelIndex &)
{
}

void FormHelpme::on_ruleListWidget_itemDoubleClicked(QListWidgetItem *item)
{
    item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

void FormHelpme::on_commandLinkButtonBuildNumber_clicked()
{
    const QTableWidget *table = ui->segTableWidget;
    // The placeholder has no city item in row 0, so the click does nothing.
    if (!table->item(0, kCityColumn))
        return;
    QStringList segments;
    for (int row = 0; row < table->rowCount(); ++row) {
        if (const QTableWidgetItem *item = table->item(row, kSegmentColumn))
            segments << item->text();
    }
    QStringList ruleIds;
    for (int i = 0; i < ui->ruleListWidget->count(); ++i) {
        const QListWidgetItem *item = ui->ruleListWidget->item(i);
        if (item->checkState() == Qt::Checked)
            ruleIds << item->data(Qt::UserRole).toString();
    }
    // Segments and rules used by the selected history rows are removed before anything is built.
    ruleIds = filterRuleIds(ruleIds);
    segments = filterSegments(segments);
    if (segments.isEmpty()) {
        ServerMessage::warning(this, QStringLiteral("提示"), QStringLiteral("去重后，号段为空!"), QMessageBox::Ok);
        return;
    }

    const bool anyRule = ui->radioButtonOr->isChecked();
    // With no rule ticked, the single expression \d{4} takes every four-digit suffix.
    const QStringList expressions = ruleIds.isEmpty() ? QStringList{QStringLiteral("\\d{4}")}
                                                      : KOVDataBase::getRuleContensByRuleIDs(ruleIds);
    // "并且" over no expression at all takes every suffix too.
    const bool everySuffix = ruleIds.isEmpty() || (expressions.isEmpty() && !anyRule);
    // Example: 1,001 segments with no rule would give more than 10,000,000 numbers and are
    // refused.
    if (everySuffix && segments.size() > kMaxSegmentsWithoutRule) {
        ServerMessage::critical(this, QStringLiteral("提示"), QStringLiteral("你要生成的号码已经超过系统的处理能力!"),
                              QMessageBox::Ok);
        return;
    }

    ui->labelWorking->show();
    ui->commandLinkButtonBuildNumber->setEnabled(false);
    ui->commandLinkButtonClear->setEnabled(false);
    ui->commandLinkButtonExport->setEnabled(false);
    buildSegments = segments;
    buildRuleIds = ruleIds;
    // The history region is the first row's shown region (at most 4 characters) followed by "等".
    buildRegion = table->item(0, kCityColumn)->text() + QStringLiteral("等");

    numberBuild = new NumberBuild;
    numberBuild->setRegList(expressions);
    numberBuild->setList(segments);
    // "或" sets relation 1; otherwise the worker keeps its own default relation.
    if (anyRule)
        numberBuild->setRelation(1);
    connect(numberBuild, &NumberBuild::progressMaxUpdated, this, &FormHelpme::onProgressMaxUpdated);
    connect(numberBuild, &NumberBuild::progressUpdated, this, &FormHelpme::onProgressUpdated);
    connect(numberBuild, &NumberBuild::numberBuilt, this, &FormHelpme::onNumberBuilt);
    // The three command buttons stay disabled until onNumberBuilt calls endWork.
    numberBuild->start(QThread::InheritPriority);
}

void FormHelpme::on_commandLinkButtonClear_clicked()
{
    numberModel->clear();
    // Shows a count of 0 before the help panel comes back.
    showCount(0);
    ui->commandLinkButtonExport->setEnabled(false);
    ui->commandLinkButtonClear->setEnabled(false);
    setDefaultNumberState();
}

void FormHelpme::on_commandLinkButtonExport_clicked()
{
    const QPointer<FormHelpme> self(this);
    ModalDialog<DialogSaveOutput> options(new DialogSaveOutput(this));
    if (options.exec() != QDialog::Accepted || !self)
        return;
    const QString basePath = ModalFileDialog::savePrefix(this, QStringLiteral("导出文件"),
                                                         StartFolder::forExport(QDir::rootPath()),
                                                         tr("Text Files (*.txt)"), QFileDialog::DontConfirmOverwrite);
    // An empty path means the file dialog was cancelled.
    if (!self || basePath.isEmpty())
        return;
    StartFolder::rememberExport(QFileInfo(basePath).absolutePath());
    ui->labelWorking->show();

    ui->commandLinkButtonBuildNumber->setEnabled(false);
    ui->commandLinkButtonClear->setEnabled(false);
    ui->commandLinkButtonExport->setEnabled(false);
    m_exportError.clear();
    m_exportRenamed.clear();
    // The worker reads numberModel, which stays in place until onExportFinished has deleted the
    // worker.
    numberExport = new NumberExport(numberModel, basePath, NumberExportType(options->getExportType()));
    numberExport->setCityOrProvince(options->isCity());
    numberExport->setBatchSize(options->getBatchSize());
    numberExport->setGroupSate(options->isAutoGroup());
    numberExport->setSegment(options->getSegmentLength());
    connect(numberExport, &NumberExport::progressMaxUpdated, this, &FormHelpme::onProgressMaxUpdated);
    connect(numberExport, &NumberExport::progressUpdated, this, &FormHelpme::onProgressUpdated);
    // The handlers only collect text; onExportFinished shows it.
    connect(numberExport, &NumberExport::exportFailed, this, [this](const QString &message) { m_exportError = message; });
    connect(numberExport, &NumberExport::exportRenamed, this,
            [this](const QString &message) { m_exportRenamed.append(message); });
    connect(numberExport, &NumberExport::exportFinished, this, &FormHelpme::onExportFinished);
    numberExport->start(QThread::InheritPriority);
}

void FormHelpme::on_lineEditSeg_textChanged(const QString &text)
{
    // One query at a time: "添加" comes back when the running one has ended.
    const bool known = ui->lineEditSeg->hasAcceptableInput() && KOVDataBase::getCityBySegment(text).size() == 3;
    ui->pushButtonQuick->setEnabled(known && !segmentQuery);
}

void FormHelpme::on_pushButtonQuick_clicked()
{
    // Another click, or Return while a query is running, starts nothing.
    if (segmentQuery)
        return;
    ui->pushButtonQuick->setEnabled(false);
    m_querySegment = ui->lineEditSeg->text();
    segmentQuery = new numchk::SegmentUpdate;
    segmentQuery->setMethod(numchk::QuerySingleSeg);
    segmentQuery->setPara(QStringLiteral("seg"), m_querySegment);
    connect(segmentQuery, &numchk::SegmentUpdate::updateFinished, this, &FormHelpme::onGetSingleSegDyInfoFinished);
    connect(segmentQuery, &numchk::SegmentUpdate::updateProgress, this, &FormHelpme::onUpdateMessage);
    // The query deletes itself once its run has ended, also when the page is gone by then.
    connect(segmentQuery, &QThread::finished, segmentQuery, &QObject::deleteLater);
    segmentQuery->start(QThread::InheritPriority);
}

void FormHelpme::onUpdateMessage(QString message, int code)
{
    // Any code other than 1 carries error text, which is shown as is.
    if (code != 1) {
        ServerMessage::critical(this, QStringLiteral("提示"), message, QMessageBox::Ok);
        return;
    }
    const QStringList fields = message.split(QLatin1Char(','), Qt::KeepEmptyParts);
    if (fields.size() != kQueryFields) {
        ServerMessage::critical(this, QStringLiteral("提示"), QStringLiteral("参数无效或非法的数据格式"), QMessageBox::Ok);
        return;
    }
    // The region is put in front of the 8 reply fields to make the 9 value columns 0 to 8, and
    // appendList ignores a segment that is already listed.
    const QStringList row = QStringList{KOVDataBase::getCityBySegment(m_querySegment).value(1)} + fields;
    fetchSegments(appendList(getCurrentSegmentsInfo(), {row}));
}

void FormHelpme::onGetSingleSegDyInfoFinished()
{
    if (segmentQuery) {
        // Only waits for the thread to end; deleteLater frees the query, and the pointer is
        // cleared so that a new query can start.
        KOVDataBase::waitFor(segmentQuery);
        segmentQuery = nullptr;
    }
    // Re-checking the current text enables the add button again if the segment is still valid.
    on_lineEditSeg_textChanged(ui->lineEditSeg->text());
}

void FormHelpme::on_lineEditSeg_returnPressed()
{
    // Return queries only when the button would accept the click.
    if (ui->pushButtonQuick->isEnabled())
        on_pushButtonQuick_clicked();
}

void FormHelpme::showModel(NumberListModel *model)
{
    NumberListModel *previous = numberModel;
    // setModel does not delete the view's old selection model, so it is deleted here once the new
    // model is set.
    QItemSelectionModel *selection = ui->listViewNumber->selectionModel();
    numberModel = model;
    ui->listViewNumber->setModel(numberModel);
    delete selection;
    // The previous model is deleted only after the view has stopped using it.
    previous->clear();
    delete previous;
}

void FormHelpme::showCount(int count)
{
    ui->lblCount->setText(QStringLiteral("当前号码：") + number2Thousandth(count) + QStringLiteral("个"));
}

// Clear and export are enabled only while numberModel holds numbers; the build button always comes
// back.
void FormHelpme::endWork()
{
    const bool numbers = numberModel->getCount() > 0;
    ui->progressBar->setValue(0);
    ui->labelWorking->hide();
    ui->commandLinkButtonBuildNumber->setEnabled(true);
    ui->commandLinkButtonClear->setEnabled(numbers);
    ui->commandLinkButtonExport->setEnabled(numbers);
    showCount(numberModel->getCount());
}
