/*
 * Lets the user pick a city in the region tree, brings that city's segments up to date through a
 * SegmentUpdate thread, and lists them from the local database in a table of fifteen columns.
 * Columns 0 to 7 take the stored fields of a row. Columns 8 to 11 repeat the four shares as
 * percentages, 12 and 13 hold bar and star widgets that are made only for rows near the scroll
 * position, and 14 shows the age. A city click shows a waiting table and starts the update;
 * onSegmentUpdateFinished then refills the table through fetchSegmentData, which the operator
 * options and the range also call without an update. Confirming writes the selected segments to a
 * file and records its path for the caller.
 */
#include "DialogSelectSegment2.h"
#include "ui_DialogSelectSegment2.h"

#include "RegionTreeModel.h"
#include "SegmentCells.h"
#include "TableRows.h"

#include <base/DebugLine.h>
#include <core/engine/NumberReg.h>
#include <database/KOVDataBase.h>
#include <database/TempFolder.h>
#include <numchk-client/SegmentUpdate.h>
#include <shared/common/EnterKey.h>
#include <shared/common/KeptFocus.h>
#include <shared/common/ServerMessage.h>
#include <shared/common/TaskTable.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QMovie>
#include <QRegExpValidator>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTextStream>

namespace {

// Columns 0 to 7 mirror the fields of a database row in order; the columns the user reads are 8 to
// 14.
constexpr int kSegmentColumn = 0;
constexpr int kSampleColumn = 5;
constexpr int kRecommendColumn = 6;
constexpr int kLastValueColumn = 7;
constexpr int kBarColumn = 12;
constexpr int kStarColumn = 13;
constexpr int kAgeColumn = 14;
constexpr int kColumnCount = 15;
// The empty table and the waiting table both have thirteen rows, and the animation sits in the
// middle row.
constexpr int kDefaultRows = 13;
constexpr int kAnimationRow = 6;
// Rows drawn around the scroll position: one above it, nineteen below.
constexpr int kRowsDrawn = 20;

// A province or city as one plain piece of a file name.
QString fileNamePiece(QString text)
{
    // Slashes and ".." become underscores, so a name cannot add folders to the path. For example,
    // "a/../b" gives "a_.._b" and then "a___b".
    text.replace(QLatin1Char('/'), QLatin1Char('_'));
    text.replace(QLatin1Char('\\'), QLatin1Char('_'));
    text.replace(QLatin1String(".."), QLatin1String("_"));
    return text;
}

} // namespace

DialogSelectSegment2::DialogSelectSegment2(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::DialogSelectSegment2)
{
    ui->setupUi(this);
    // Scrolling draws the bar and star widgets for the rows that come into view.
    connect(ui->tableWidget->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &DialogSelectSegment2::onSlideValueChanged);
    // Both edits accept only what the segment pattern allows. hasAcceptableInput later gates
    // positioning and the range refill.
    ui->startEdit->setValidator(new QRegExpValidator(NumberReg::getSegmentReg(), this));
    ui->endEdit->setValidator(new QRegExpValidator(NumberReg::getSegmentReg(), this));
    // Header clicks go through sortByColumnOffset, so a shown column sorts by the value column
    // behind it.
    connect(ui->tableWidget->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &DialogSelectSegment2::sortByColumnOffset);

    ui->widget->show();
    // The range end and the range option stay hidden, and positioning stays off until startEdit
    // holds a segment the database knows.
    ui->endEdit->hide();
    ui->selfRB->hide();
    ui->pushButtonPosition->setEnabled(false);
    ui->startEdit->clear();

    m_append = false;
    loadCity();
    setDefaultSegState();
    // One movie, owned by the dialog, serves every waiting table; each animation label only points
    // to it.
    m_fetchMovie = new QMovie(QStringLiteral(":/fetchfromserver.gif"), QByteArray(), this);
    m_fetchMovie->start();
    // The filter lets TaskTable switch the table's selection mode as modifier keys change.
    ui->tableWidget->installEventFilter(this);
    // Enter on a city loads it as a click does, Enter in the quick position positions; neither
    // presses "确定", the default button that Enter in the table presses.
    EnterKey::runs(ui->treeView, [this] { on_treeView_clicked(ui->treeView->currentIndex()); });
    EnterKey::runs(ui->startEdit, [this] { on_startEdit_returnPressed(); });
    // While a city loads, Enter does nothing: its tree is disabled and the focus on "全部号码",
    // which leaves a second press on the city to "确定".
    EnterKey::waitsWhile(this, [this] { return m_updating; });
    ui->labelCount->setText(QStringLiteral("共") + QString::number(KOVDataBase::getSegCount())
                            + QStringLiteral("个号段"));
}

DialogSelectSegment2::~DialogSelectSegment2()
{
    // loadCity creates the model with new and no parent, so it is deleted here.
    delete m_regionModel;
    delete ui;
}

QList<QStringList> DialogSelectSegment2::getSelectedSegmentsInfo() const
{
    QList<QStringList> rows;
    // Without a city there are no rows, even if the empty default table has a selection.
    if (m_city.isEmpty())
        return rows;
    const QTableWidget *table = ui->tableWidget;
    for (int row = 0; row < table->rowCount(); ++row) {
        const QTableWidgetItem *segment = table->item(row, kSegmentColumn);
        // Selection works by whole rows, so the segment cell's state stands for its row.
        if (!segment || !segment->isSelected())
            continue;
        // Index 0 is the city and 1 to 8 are columns 0 to 7, so index 1 is the segment that
        // saveToFile writes.
        QStringList fields{m_city};
        for (int column = kSegmentColumn; column <= kLastValueColumn; ++column) {
            const QTableWidgetItem *item = table->item(row, column);
            fields << (item ? item->data(Qt::UserRole).toString() : QString());
        }
        rows << fields;
    }
    return rows;
}

QMap<QString, QString> DialogSelectSegment2::getSaveFileName() const
{
    return m_saveFile;
}

bool DialogSelectSegment2::isAppend() const
{
    return m_append;
}

bool DialogSelectSegment2::eventFilter(QObject *watched, QEvent *event)
{
    // If TaskTable consumes the event, the dialog's own filter is not asked.
    return TaskTable::switchSelectionMode(ui->tableWidget, event) || QDialog::eventFilter(watched, event);
}

void DialogSelectSegment2::loadCity()
{
    auto *regions = new RegionTreeModel;
    m_regionModel = regions;
    regions->showIn(ui->treeView);
}

void DialogSelectSegment2::saveToFile()
{
    const QList<QStringList> rows = getSelectedSegmentsInfo();
    const QString folder = TempFolder::path() + QStringLiteral("/KOVTempFile/");
    // The count goes in a second arg() call, where %3 is the lowest marker left. For example, 广东,
    // 广州 and 12 rows give "号码推荐_广东_广州_(共12个号段).txt".
    const QString name = QStringLiteral("号码推荐_%1_%2_(共%3个号段).txt")
                             .arg(fileNamePiece(m_province), fileNamePiece(m_city))
                             .arg(rows.size());
    // The names are recorded before the write, so they stay set even when the file cannot be
    // written.
    m_saveFile.clear();
    m_saveFile.insert(QStringLiteral("fullpath"), folder + name);
    m_saveFile.insert(QStringLiteral("filename"), name);

    // Without the private folder the path would lie in the root folder: write nothing then.
    QFile file(folder + name);
    if (TempFolder::path().isEmpty() || !QDir().mkpath(folder)
        || !file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        DebugLine::write(QStringLiteral("Cannot write the segment file ") + folder + name);
        return;
    }
    // One segment per line with CRLF endings, in table order.
    QTextStream out(&file);
    for (const QStringList &row : rows)
        out << row.at(1) << "\r\n";
}

void DialogSelectSegment2::initTable(int rows)
{
    QTableWidget *table = ui->tableWidget;
    table->horizontalHeader()->show();
    table->verticalHeader()->show();
    table->horizontalHeader()->setStyleSheet(QStringLiteral("font:12px"));
    // The old rows' bar and star widgets are removed before the rows go, so each fill starts from
    // an empty table.
    for (int row = 0; row < table->rowCount(); ++row) {
        table->removeCellWidget(row, kBarColumn);
        table->removeCellWidget(row, kStarColumn);
    }
    table->setRowCount(0);
    table->setColumnCount(0);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::MultiSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);

    table->setColumnCount(kColumnCount);
    table->setHorizontalHeaderLabels({QStringLiteral("号段"), QStringLiteral("实号"), QStringLiteral("空号"),
                                      QStringLiteral("停机"), QStringLiteral("关机"), QStringLiteral("样本数量"),
                                      QStringLiteral("推荐度"), QStringLiteral("更新时间"), QStringLiteral("实号"),
                                      QStringLiteral("空号"), QStringLiteral("停机"), QStringLiteral("关机"),
                                      QStringLiteral("样本数量"), QStringLiteral("推荐度"),
                                      QStringLiteral("更新时间")});
    table->setShowGrid(false);
    table->setAlternatingRowColors(true);
    // Columns 1 to 7 get width 0, so the value columns take no room beside the shown 8 to 14 while
    // they can still be sorted.
    SegmentCells::sizeColumns(table, {90, 0, 0, 0, 0, 0, 0, 0, 40, 40, 40, 40, 120, 120, 90});
    table->setRowCount(rows);

    table->verticalHeader()->hide();
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The vertical bar is always on because its value drives renderViewPort.
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->verticalHeader()->setFixedWidth(40);
    table->verticalHeader()->setDefaultSectionSize(30);
    table->horizontalHeader()->setFixedHeight(30);
    table->setSortingEnabled(true);
}

void DialogSelectSegment2::setDefaultSegState()
{
    initTable(kDefaultRows);
}

void DialogSelectSegment2::showFetchAnimation()
{
    initTable(kDefaultRows);
    ui->tableWidget->setAlternatingRowColors(true);
    // The label has no parent until setCellWidget hands it to the table, which deletes it when
    // initTable removes the cell widget.
    auto *animation = new QLabel;
    animation->setMovie(m_fetchMovie);
    // A cell widget in the bar column also makes renderViewPort skip this row.
    ui->tableWidget->setCellWidget(kAnimationRow, kBarColumn, animation);
    ui->tableWidget->setItem(kAnimationRow, kBarColumn, SegmentCells::textItem(QStringLiteral("  正在读取...")));
}

void DialogSelectSegment2::fetchSegmentData(bool byUser)
{
    if (m_city.isEmpty())
        return;
    // If no option is checked, the list stays empty and the table ends with no rows.
    QStringList rows;
    if (ui->allRB->isChecked())
        rows = KOVDataBase::getSegmentDynamicByCityAll(m_city);
    else if (ui->cmccRB->isChecked())
        rows = KOVDataBase::getSegmentDynamicByCityAndCorp(m_city, QStringLiteral("CMCC"));
    else if (ui->cutcRB->isChecked())
        rows = KOVDataBase::getSegmentDynamicByCityAndCorp(m_city, QStringLiteral("CUTC"));
    else if (ui->ctccRB->isChecked())
        rows = KOVDataBase::getSegmentDynamicByCityAndCorp(m_city, QStringLiteral("CTCC"));
    else if (ui->selfRB->isChecked())
        rows = KOVDataBase::getSegmentDynamicByCityAndRange(m_city, ui->startEdit->text(), ui->endEdit->text());

    QTableWidget *table = ui->tableWidget;
    initTable(rows.size());
    for (int row = 0; row < rows.size(); ++row) {
        // KeptEmptyParts keeps empty fields in place, so each position still matches its column.
        // The last field is never used, and at most fields 0 to 7 are: a row of 5 fields fills
        // only columns 0 to 3.
        const QStringList fields = rows.at(row).split(QLatin1Char(','), Qt::KeepEmptyParts);
        QMap<int, QTableWidgetItem *> items;
        for (int field = 0; field < fields.size() - 1 && field <= kLastValueColumn; ++field) {
            const QString &text = fields.at(field);
            // Fields 1 to 4 also go to columns 8 to 11 with a percent sign; for example, "35" in
            // field 2 shows "35%" in column 9.
            if (field >= 1 && field <= 4)
                items.insert(field + 7, SegmentCells::textItem(text + QLatin1Char('%')));
            // Field 7 is read as an integer, and column 14 shows its age text.
            if (field == kLastValueColumn)
                items.insert(kAgeColumn, SegmentCells::textItem(SegmentCells::ageText(text.toInt())));
            items.insert(field, SegmentCells::valueItem(text, text.toInt()));
        }
        TableRows::set(table, row, items);
    }
    // Rows are first sorted by recommendation in the header's current order; only then are the
    // widgets drawn for the rows in view.
    sortRows(kRecommendColumn);
    renderViewPort(table->verticalScrollBar()->value());
    setSelectedCount(0);

    // The row whose segment equals startEdit's text becomes current. The scroll value is set to
    // its row index, since the view scrolls one item per step.
    for (int row = 0; row < table->rowCount(); ++row) {
        QTableWidgetItem *segment = table->item(row, kSegmentColumn);
        if (segment && segment->data(Qt::DisplayRole).toString() == ui->startEdit->text()) {
            table->setCurrentItem(segment);
            table->verticalScrollBar()->setValue(row);
            // Only a fill the user asked for takes the keyboard focus; a fill at the end of an
            // update leaves it where it is.
            if (byUser)
                table->viewport()->setFocus(Qt::OtherFocusReason);
            setSelectedCount(1);
            break;
        }
    }
}

void DialogSelectSegment2::renderViewPort(int value)
{
    QTableWidget *table = ui->tableWidget;
    // For example, value 30 on a table of 40 rows draws rows 29 to 39. Rows that already have a
    // bar are skipped, so scrolling back does not rebuild them.
    const int end = qMin(value + kRowsDrawn, table->rowCount());
    for (int row = qMax(value - 1, 0); row < end; ++row) {
        if (table->cellWidget(row, kBarColumn))
            continue;
        const QTableWidgetItem *sample = table->item(row, kSampleColumn);
        const QTableWidgetItem *recommend = table->item(row, kRecommendColumn);
        if (!sample || !recommend)
            continue;
        // Values above 100 are capped, so 250 samples draw as 100.
        const int samples = qMin(sample->data(Qt::UserRole).toString().toInt(), 100);
        const int recommendation = qMin(recommend->data(Qt::UserRole).toString().toInt(), 100);
        table->setCellWidget(row, kBarColumn, createSampleLabel(samples));
        table->setCellWidget(row, kStarColumn, createNumberLabel(recommendation));
    }
}

QLabel *DialogSelectSegment2::createSampleLabel(double value)
{
    return SegmentCells::sampleLabel(value);
}

QLabel *DialogSelectSegment2::createNumberLabel(double value)
{
    return SegmentCells::starLabel(value);
}

void DialogSelectSegment2::on_treeView_clicked(const QModelIndex &index)
{
    // Provinces are top-level nodes and are ignored; only a city, which has a parent, loads.
    if (!index.parent().isValid())
        return;
    m_province = index.parent().data().toString();
    m_city = index.data().toString();
    const QString areaCode = KOVDataBase::getAreaCodeByCityName(m_city);
    const QString lastCheck = KOVDataBase::getCitySegLastCheckDate(areaCode);
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    showFetchAnimation();

    // The thread outlives the dialog when it is closed meanwhile: it deletes itself, and the
    // connections to the dialog go with the dialog.
    auto *update = new numchk::SegmentUpdate;
    // The dynamic update method is set only when the city was not checked today; otherwise
    // setMethod is not called.
    if (lastCheck != today)
        update->setMethod(numchk::UpdateDynamicSeg);
    update->setPara(QStringLiteral("areacode"), areaCode);
    connect(update, &numchk::SegmentUpdate::updateFinished, this, &DialogSelectSegment2::onSegmentUpdateFinished);
    connect(update, &numchk::SegmentUpdate::updateProgress, this, &DialogSelectSegment2::onUpdateMessage);
    connect(update, &QThread::finished, update, &QObject::deleteLater);
    // The tree, the flag and the position button are all changed before the thread starts, and
    // onSegmentUpdateFinished undoes all three.
    KeptFocus::disable(ui->treeView);
    m_updating = true;
    ui->pushButtonPosition->setEnabled(false);
    update->start(QThread::InheritPriority);
}

void DialogSelectSegment2::on_allRB_clicked()
{
    fetchSegmentData();
}

void DialogSelectSegment2::on_cmccRB_clicked()
{
    fetchSegmentData();
}

void DialogSelectSegment2::on_cutcRB_clicked()
{
    fetchSegmentData();
}

void DialogSelectSegment2::on_ctccRB_clicked()
{
    fetchSegmentData();
}

void DialogSelectSegment2::on_selfRB_clicked()
{
    refillRange();
}

void DialogSelectSegment2::on_startEdit_textChanged(const QString &text)
{
    // A segment counts as known when the database returns three fields for it, whose first two
    // name the province and the city.
    const bool known = ui->startEdit->hasAcceptableInput() && KOVDataBase::getCityBySegment(text).size() == 3;
    // Positioning is never enabled while an update runs.
    ui->pushButtonPosition->setEnabled(known && !m_updating);
}

void DialogSelectSegment2::on_endEdit_textChanged(const QString &)
{
    refillRange();
}

void DialogSelectSegment2::on_pushButtonAppend_clicked()
{
    // m_append and the file are set before accept(), so the caller can read both once the dialog
    // closes.
    m_append = true;
    saveToFile();
    accept();
}

void DialogSelectSegment2::on_pushButtonClose_clicked()
{
    reject();
}

void DialogSelectSegment2::onUpdateMessage(QString message, int code)
{
    // Only messages with code -3 are shown; other progress messages are dropped.
    if (code == -3)
        ServerMessage::critical(this, QStringLiteral("系统通知"), message, QMessageBox::Ok);
}

void DialogSelectSegment2::onSlideValueChanged(int value)
{
    renderViewPort(value);
}

void DialogSelectSegment2::onSegmentUpdateFinished()
{
    // The flag is cleared first because on_startEdit_textChanged keeps the position button off
    // while it is set. The fill passes false, so it does not take the focus.
    m_updating = false;
    KeptFocus::enable(ui->treeView);
    on_startEdit_textChanged(ui->startEdit->text());
    fetchSegmentData(false);
}

void DialogSelectSegment2::sortByColumnOffset(int column)
{
    // For example, clicking shown column 13 (推荐度) sorts by column 6, while columns 0 to 7 sort by
    // themselves.
    const int valueColumn = column >= 8 && column <= 14 ? column - 7 : column;
    QTableWidget *table = ui->tableWidget;
    // With no segment item in row 0 the table is empty or waiting, so nothing is sorted.
    if (!table->item(0, kSegmentColumn))
        return;
    sortRows(valueColumn);
    renderViewPort(table->verticalScrollBar()->value());
}

void DialogSelectSegment2::on_tableWidget_itemSelectionChanged()
{
    int count = 0;
    // Selected items span every column, so counting column 0 gives one per row.
    for (const QTableWidgetItem *item : ui->tableWidget->selectedItems()) {
        if (item->column() == kSegmentColumn)
            ++count;
    }
    setSelectedCount(count);
}

void DialogSelectSegment2::on_pushButtonClear_clicked()
{
    QTableWidget *table = ui->tableWidget;
    for (int row = 0; row < table->rowCount(); ++row) {
        const QTableWidgetItem *segment = table->item(row, kSegmentColumn);
        // Deselecting with Rows clears the whole row, not just the segment cell.
        if (segment && segment->isSelected())
            table->selectionModel()->select(table->model()->index(row, kSegmentColumn),
                                            QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    }
    setSelectedCount(0);
}

void DialogSelectSegment2::on_pushButtonPosition_clicked()
{
    if (m_updating)
        return;
    const QStringList place = KOVDataBase::getCityBySegment(ui->startEdit->text());
    // The place must have three fields and the region model must exist.
    if (place.size() != 3 || !m_regionModel)
        return;
    // The province is matched by name first, then the city inside it. If the province matches but
    // the city is not under it, the search ends there. A match runs the same load as a click on
    // that city.
    for (int p = 0; p < m_regionModel->rowCount(); ++p) {
        const QModelIndex province = m_regionModel->index(p, 0);
        if (province.data().toString() != place.at(0))
            continue;
        for (int c = 0; c < m_regionModel->rowCount(province); ++c) {
            const QModelIndex city = m_regionModel->index(c, 0, province);
            if (city.data().toString() == place.at(1)) {
                ui->treeView->setCurrentIndex(city);
                on_treeView_clicked(city);
                return;
            }
        }
        return;
    }
}

void DialogSelectSegment2::on_startEdit_returnPressed()
{
    // Enter positions only when the button is enabled, so it passes the same checks as a click.
    if (ui->pushButtonPosition->isEnabled())
        on_pushButtonPosition_clicked();
}

void DialogSelectSegment2::refillRange()
{
    // The range refills only while the range option is checked and both ends are acceptable
    // segments.
    if (ui->selfRB->isChecked() && ui->startEdit->hasAcceptableInput() && ui->endEdit->hasAcceptableInput())
        fetchSegmentData();
}

void DialogSelectSegment2::sortRows(int column)
{
    // Through the model: QTableWidget::sortItems() would move the header's sort indicator to
    // the hidden column, and the next click on the shown one would not reverse the order.
    QTableWidget *table = ui->tableWidget;
    table->model()->sort(column, table->horizontalHeader()->sortIndicatorOrder());
}

void DialogSelectSegment2::setSelectedCount(int count)
{
    // The count shown is set by the callers; this only writes the text.
    ui->lblCount->setText(QStringLiteral("您已选择%1个号段").arg(count));
}
