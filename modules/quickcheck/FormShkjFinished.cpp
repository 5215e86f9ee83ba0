#include "FormShkjFinished.h"
#include "ui_FormShkjFinished.h"

#include "DialogSubmit.h"
#include "ShkjFiles_p.h"
#include "ShkjTaskModel.h"
#include "ShkjTasks.h"
#include "constants.h"

#include <shared/checktabs/ResultFiles.h>
#include <shared/checktabs/UploadCells.h>

#include <base/DebugLine.h>
#include <database/KOVDataBase.h>
#include <page/Account.h>
#include <database/ShkjDB.h>
#include <database/TempFolder.h>
#include <shared/common/AccountState.h>
#include <shared/common/KeptFocus.h>
#include <shared/common/ListReader.h>
#include <shared/common/ModalDialog.h>
#include <shared/common/ModalFileDialog.h>
#include <shared/common/RowButtons.h>
#include <shared/common/RowsInView.h>
#include <shared/common/SaveTarget.h>
#include <shared/common/ServerMessage.h>
#include <shared/common/StartFolder.h>
#include <shared/common/TablePlace.h>
#include <shared/common/TaskSortModel.h>
#include <shared/common/TaskTable.h>
#include <shared/quickcheck/DialogSubmitResponseDetail.h>
#include <shared/quickcheck/PaidDownload.h>
#include <vorn-client/RespDlShkjResultFile.h>
#include <vorn-client/VornLink2.h>

#include <QDir>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMessageBox>
#include <QMovie>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>

#include <optional>

using namespace RiddleConstants;

namespace {

using checktabs::ResultFiles;

constexpr int kPlaceholderRows = 10;
constexpr int kPlaceholderRow = 5;
constexpr int kBarWidth = 500;

// The task a row's view button is for (ShkjTaskModel::key).
const char KeyProperty[] = "taskKey";

int barWidth(double width)
{
    return qBound(0, static_cast<int>(width), kBarWidth);
}

} // namespace

FormShkjFinished::FormShkjFinished(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::FormShkjFinished)
{
    ui->setupUi(this);
    initVariables();
    initTable();
    showNoData();
}

FormShkjFinished::~FormShkjFinished()
{
    // A read in hand stops on its own thread; its lists are dropped.
    delete m_reader;
    // The table goes with the widget's children, after this part: no row may come into view then.
    delete m_rowsInView;
    m_loading->stop();
    delete m_loading;
    m_working->stop();
    delete m_working;
    m_vornLink->abort();
    delete ui;
    DebugLine::write(QStringLiteral("FormRiddle.FormShkjFinished Destroyed."));
}

void FormShkjFinished::initVariables()
{
    m_working = new QMovie(QStringLiteral(":/working.gif"));
    m_working->start();
    m_loading = new QMovie(QStringLiteral(":/fetchfromserver.gif"));
    m_loading->start();
    m_serviceState = AccountState::NotSignedOn;
    m_currentRecordId.clear();
    m_currentQueryCode.clear();
    m_vornLink.reset(new vorn::VornLink2(KOVDataBase::getVornHost(), QLatin1String(VornPort)));
}

void FormShkjFinished::initTable()
{
    QTableView *table = ui->tableWidget;
    m_model = new ShkjTaskModel(this);
    m_sorted = new TaskSortModel(m_model, this);
    table->setModel(m_sorted);
    // The time column also holds the upload bars: 74 px holds "上传：100%".
    TaskTable::setUpView(table, {20, 30, 160, 95, 65, 65, 125, 74, 54, 0, 0, 0, 0, 0}, ShkjTasks::IdColumn);
    connect(table, &QTableView::clicked, this,
            [this](const QModelIndex &index) { on_tableWidget_cellClicked(index.row(), index.column()); });
    connect(table, &QTableView::doubleClicked, this,
            [this](const QModelIndex &index) { on_tableWidget_cellDoubleClicked(index.row(), index.column()); });
    // The chosen record is the current row however it became current (a click, the arrows,
    // Home/End, the page keys, a refresh bringing the keyboard's place back): 下载 and 检测对比
    // act on the row the user sees highlighted. While a list's changes apply, the view moves
    // the current row off a task that goes; the chosen task is settled after (keepChosenTask).
    connect(table->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                if (!m_applying && current.isValid())
                    on_tableWidget_cellClicked(current.row(), current.column());
            });
    m_rowsInView = new RowsInView(table, [this](int row) { return makeRowWidgets(row); });
    m_reader = new ListReader(this);
    // A task whose row changed (an upload's progress, a record's status) gets its widgets anew.
    connect(m_model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &top, const QModelIndex &bottom, const QVector<int> &roles) {
                if (roles == QVector<int>{Qt::CheckStateRole})
                    return;
                for (int task = top.row(); task <= bottom.row(); ++task)
                    m_rowsInView->remake(rowOfTask(task));
                m_rowsInView->update();
            });
    initResultPanel();
}

void FormShkjFinished::showNoData()
{
    m_shown.clear();
    QTableView *table = ui->tableWidget;
    TablePlace::leave(table);
    // Sorting stays off while the placeholder shows, so that its text stays where it is; the
    // next list turns it back on.
    table->setSortingEnabled(false);
    m_sorted->sort(-1);
    m_model->showPlaceholder(
        {kPlaceholderRows, kPlaceholderRow, 4, QStringLiteral("暂无信息"), Qt::AlignRight | Qt::AlignVCenter});
    KeptFocus::disable(table);
}

void FormShkjFinished::showLoading()
{
    showNoData();
    m_model->showPlaceholder(
        {kPlaceholderRows, kPlaceholderRow, 4, QStringLiteral("正在读取..."), Qt::AlignRight | Qt::AlignVCenter});
    auto *label = new QLabel;
    label->setAlignment(Qt::AlignCenter);
    label->setMovie(m_loading);
    ui->tableWidget->setIndexWidget(m_sorted->index(kPlaceholderRow, 3), label);
}

void FormShkjFinished::setAccountInfo(QMap<QString, QString> accountInfo)
{
    // A download still waiting was made for the account that goes now, and so was a list read.
    if (Account::fromMap(accountInfo).ssoHash() != Account::fromMap(m_accountInfo).ssoHash())
        m_vornLink->abort();
    m_reader->cancel();
    m_accountInfo = accountInfo;
    if (!Account::fromMap(m_accountInfo).ssoHash().isEmpty()) {
        m_serviceState = AccountState::Usable;
        showLoading();
    } else {
        m_serviceState = AccountState::NotSignedOn;
        showNoData();
        resetResultStatistics();
    }
}

QString FormShkjFinished::filterStatus() const
{
    if (ui->radioButtonAll->isChecked())
        return QString();
    if (ui->radioButtonUndownoad->isChecked())
        return QStringLiteral("2");
    if (ui->radioButtonDownload->isChecked())
        return QStringLiteral("3");
    return QStringLiteral("0");
}

void FormShkjFinished::onDataUpdated()
{
    refreshTasks(filterStatus());
}

void FormShkjFinished::on_radioButtonAll_clicked()
{
    if (AccountState::admit(m_serviceState, this))
        refreshTasks(filterStatus());
}

// One check each: the filter buttons share the refresh, not the check.
void FormShkjFinished::on_radioButtonUndownoad_clicked()
{
    on_radioButtonAll_clicked();
}

void FormShkjFinished::on_radioButtonDownload_clicked()
{
    on_radioButtonAll_clicked();
}

void FormShkjFinished::on_radioButtonOther_clicked()
{
    on_radioButtonAll_clicked();
}

// What a read brings to the window's thread.
struct FormShkjFinished::Reading
{
    // The filter the lists are of, and the version of the rows shown when the read began.
    QString status;
    quint64 version = 0;
    bool nothingStored = true;
    QByteArray digest;
    // The changes to the rows shown when the read began; none when it found the lists they show.
    std::optional<ShkjTaskModel::Plan> plan;
};

void FormShkjFinished::refreshTasks(const QString &status)
{
    // A read for an account that went is dropped (setAccountInfo); one for a filter the user left
    // is not shown: the read of the filter chosen comes after it. A read waiting behind another
    // takes the rows shown once that one is shown.
    m_reader->read([this, status] {
        const auto reading = QSharedPointer<Reading>::create();
        reading->status = status;
        reading->version = m_model->version();
        ListReader::Read read;
        read.work = [reading, userCode = Account::fromMap(m_accountInfo).userCode(), shownDigest = m_shown,
                     shown = m_model->shown()] {
            ShkjTasks list = ShkjTasks::read(userCode, reading->status);
            reading->nothingStored = list.nothingStored;
            reading->digest = list.digest;
            // The texts of lists like those shown go here, not on the window's thread.
            if (!reading->nothingStored && list.digest != shownDigest && !ListReader::stopAsked())
                reading->plan = ShkjTaskModel::plan(shown, std::move(list.tasks));
        };
        read.done = [this, reading] {
            if (reading->status == filterStatus())
                showReading(*reading);
        };
        return read;
    });
}

void FormShkjFinished::showReading(Reading &reading)
{
    if (reading.nothingStored) {
        showNoData();
        resetResultStatistics();
        emit listShown();
        return;
    }
    // The rows changed since the read began (another list shown): read again. A tick leaves the
    // plan good (it keeps to its task).
    if (reading.version != m_model->version()) {
        refreshTasks(reading.status);
        return;
    }
    // The same uploads and records as shown: the rows, their widgets and the user's place stay.
    if (!reading.plan) {
        emit listShown();
        return;
    }
    QTableView *table = ui->tableWidget;
    QStringList selected;
    for (const QModelIndex &row : table->selectionModel()->selectedRows())
        selected << m_model->key(taskOf(row.row()));
    const bool placeholder = m_model->isPlaceholder();
    const QString top = placeholder ? QString() : m_model->key(taskOf(table->rowAt(0)));
    const int scroll = placeholder ? 0 : table->verticalScrollBar()->value();
    TablePlace::leave(table);
    m_applying = true;
    m_model->apply(std::move(*reading.plan));
    m_applying = false;
    table->setEnabled(true);
    TablePlace::comeBackSoon(table);
    // Sorting is off under a placeholder; turned on, it sorts as the header shows.
    if (!table->isSortingEnabled())
        table->setSortingEnabled(true);
    m_shown = reading.digest;
    keepPlace(selected, top, scroll);
    m_rowsInView->update();
    // "全选" stays while every row is ticked: a task that changed keeps its tick, one that came
    // has none.
    if (ui->checkBox->isChecked() && !m_model->allTicked())
        ui->checkBox->setChecked(false);
    emit listShown();
}

void FormShkjFinished::keepPlace(const QStringList &selected, const QString &top, int scroll)
{
    QTableView *table = ui->tableWidget;
    QItemSelection rows;
    for (const QString &key : selected) {
        const int row = rowOfTask(m_model->rowOf(key));
        if (row >= 0)
            rows.select(m_sorted->index(row, 0), m_sorted->index(row, m_sorted->columnCount() - 1));
    }
    // A list that kept its rows kept their selection too.
    if (table->selectionModel()->selection() != rows)
        table->selectionModel()->select(rows, QItemSelectionModel::ClearAndSelect);
    keepChosenTask();
    // The scroll bar's range follows the new rows only once the view lays them out.
    table->doItemsLayout();
    const int topRow = rowOfTask(m_model->rowOf(top));
    if (topRow >= 0)
        table->scrollTo(m_sorted->index(topRow, ShkjTasks::IdColumn), QAbstractItemView::PositionAtTop);
    else
        table->verticalScrollBar()->setValue(scroll);
}

void FormShkjFinished::keepChosenTask()
{
    // The chosen task stays current, its statistics read anew, while it is listed; once it is
    // gone (or before one was chosen) the first record row becomes the current record, selected
    // and ticked.
    const int chosen = rowOfTask(m_model->rowOfId(m_currentRecordId));
    if (chosen >= 0) {
        on_tableWidget_cellClicked(chosen, 2);
        return;
    }
    int first = 0;
    while (first < m_sorted->rowCount() && m_model->isUpload(taskOf(first)))
        ++first;
    if (first == m_sorted->rowCount()) {
        resetResultStatistics();
        return;
    }
    on_tableWidget_cellClicked(first, 2);
    ui->tableWidget->selectRow(first);
    m_model->setData(m_model->index(taskOf(first), ShkjTasks::IdColumn), Qt::Checked, Qt::CheckStateRole);
}

int FormShkjFinished::taskOf(int row) const
{
    if (m_model->isPlaceholder() || row < 0 || row >= m_sorted->rowCount())
        return -1;
    return m_sorted->mapToSource(m_sorted->index(row, 0)).row();
}

int FormShkjFinished::rowOfTask(int task) const
{
    if (m_model->isPlaceholder() || task < 0 || task >= m_model->rowCount())
        return -1;
    return m_sorted->mapFromSource(m_model->index(task, 0)).row();
}

bool FormShkjFinished::makeRowWidgets(int row)
{
    QTableView *table = ui->tableWidget;
    const int task = taskOf(row);
    if (task < 0 || table->indexWidget(m_sorted->index(row, ShkjTasks::ViewColumn)))
        return false;
    QPushButton *button = TaskTable::button(QStringLiteral("查看"));
    button->setProperty(KeyProperty, m_model->key(task));
    if (m_model->isUpload(task)) {
        const int state = m_model->value(task, ShkjTasks::StateColumn).toInt();
        table->setIndexWidget(m_sorted->index(row, ShkjTasks::StateColumn),
                              checktabs::UploadCells::stateLabel(state, m_working));
        table->setIndexWidget(m_sorted->index(row, ShkjTasks::SecondsColumn),
                              checktabs::UploadCells::progressCell(state, m_model->number(task),
                                                                   XProgressBar::CheckLook::Busy));
        connect(button, &QPushButton::clicked, this, &FormShkjFinished::onPushButtonViewsUploadClicked);
    } else {
        const QString value = m_model->value(task, ShkjTasks::StateColumn);
        auto *label = new QLabel;
        label->setAlignment(Qt::AlignCenter);
        label->setProperty("value", value);
        if (value == QLatin1String("2")) {
            label->setPixmap(QPixmap(QStringLiteral(":/todown.png")));
            label->setToolTip(QStringLiteral("未下载"));
        } else if (value == QLatin1String("3")) {
            label->setPixmap(QPixmap(QStringLiteral(":/task_ok.png")));
            label->setToolTip(QStringLiteral("已下载"));
        }
        table->setIndexWidget(m_sorted->index(row, ShkjTasks::StateColumn), label);
        connect(button, &QPushButton::clicked, this, &FormShkjFinished::onPushButtonViewsFinishedClicked);
    }
    // Uploads without a file path and records without statistics have nothing to show.
    if (m_model->value(task, ShkjTasks::QuickStatColumn).isEmpty())
        button->setEnabled(false);
    RowButtons::place(table, row, ShkjTasks::ViewColumn, button);
    return true;
}

void FormShkjFinished::on_tableWidget_cellClicked(int row, int column)
{
    const int task = taskOf(row);
    if (task < 0 || column < 0)
        return;
    m_currentRecordId = m_model->value(task, ShkjTasks::IdColumn);
    if (!m_model->isUpload(task))
        m_currentQueryCode = m_model->value(task, ShkjTasks::QueryCodeColumn);
    const auto shown = [this, row](int column) {
        return m_sorted->index(row, column).data().toString().remove(QLatin1Char(' '));
    };
    const QStringList statistics{shown(ShkjTasks::QuickStatColumn), shown(ShkjTasks::ForecastStatColumn)};
    const QStringList lists{shown(ShkjTasks::QuickListColumn), shown(ShkjTasks::ForecastListColumn)};
    showResultStatistics(m_sorted->index(row, ShkjTasks::TotalColumn).data().toString(), statistics, lists,
                         QStringLiteral("2"));
}

void FormShkjFinished::on_tableWidget_clicked(const QModelIndex &index)
{
    const int task = taskOf(index.row());
    if (task < 0)
        return;
    ui->tableWidget->selectRow(index.row());
    m_model->tickOnly(task);
    ui->checkBox->setChecked(false);
}

void FormShkjFinished::on_tableWidget_cellDoubleClicked(int, int)
{
    on_pushButtonDownload_clicked();
}

void FormShkjFinished::on_checkBox_clicked()
{
    m_model->tickAll(ui->checkBox->isChecked());
}

void FormShkjFinished::onPushButtonViewsUploadClicked()
{
    const int task = sender() ? m_model->rowOf(sender()->property(KeyProperty).toString()) : -1;
    if (task >= 0)
        showRowDetail(task);
}

void FormShkjFinished::showRowDetail(int task)
{
    const QString detail = m_model->value(task, ShkjTasks::ForecastStatColumn);
    const QString message = m_model->value(task, ShkjTasks::QuickListColumn);
    if (!detail.isEmpty()) {
        quickcheck::DialogSubmitResponseDetail dialog;
        dialog.setResponse(detail);
        dialog.exec();
    } else if (!message.isEmpty()) {
        ServerMessage::critical(this, QStringLiteral("提示"), message);
    }
}

void FormShkjFinished::onPushButtonViewsFinishedClicked()
{
    const int task = sender() ? m_model->rowOf(sender()->property(KeyProperty).toString()) : -1;
    if (task < 0)
        return;
    m_currentRecordId = m_model->value(task, ShkjTasks::IdColumn);
    showRecordReply(m_currentRecordId);
}

void FormShkjFinished::showRecordReply(const QString &id)
{
    QPointer<FormShkjFinished> guard(this);
    setCursor(Qt::WaitCursor);
    const QString text = ShkjFiles::readRtn(Account::fromMap(m_accountInfo).userCode(), id);
    if (!text.isEmpty()) {
        quickcheck::DialogSubmitResponseDetail dialog;
        dialog.setResponse(text);
        dialog.exec();
    } else {
        ServerMessage::information(this, QStringLiteral("提示"), QStringLiteral("号码已经全部接收!"), QMessageBox::Ok);
    }
    if (guard)
        setCursor(Qt::ArrowCursor);
}

void FormShkjFinished::on_pushButtonDel_clicked()
{
    if (!AccountState::admit(m_serviceState, this))
        return;
    // The ids are taken before the question: a sync refresh under it redraws the rows.
    // Record rows hold their real-number count; upload rows hold none.
    QStringList records;
    QList<int> uploads;
    for (int task : m_model->tickedRows()) {
        const QString id = m_model->value(task, ShkjTasks::IdColumn);
        if (!m_model->value(task, ShkjTasks::RealColumn).isEmpty())
            records << id;
        else
            uploads << id.toInt();
    }
    if (records.isEmpty() && uploads.isEmpty()) {
        ServerMessage::critical(this, QStringLiteral("提示"), QStringLiteral("请选择要删除的单子"), QMessageBox::Ok);
        return;
    }
    QPointer<FormShkjFinished> guard(this);
    const auto answer = QMessageBox::question(nullptr, QStringLiteral("确认"), QStringLiteral("您确定要删除吗？"),
                                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (!guard || answer != QMessageBox::Yes)
        return;
    bool deleted = true;
    for (const QString &id : qAsConst(records))
        deleted = ShkjDB::delShkjByID(id) == 0 && deleted;
    for (int fileId : qAsConst(uploads))
        deleted = KOVDataBase::deleteFileByFileID(fileId) == 0 && deleted;
    ui->checkBox->setChecked(false);
    on_radioButtonAll_clicked();
    if (!deleted && guard)
        ServerMessage::critical(this, QStringLiteral("提示"), QStringLiteral("部分单子未能删除，请稍后重试！"),
                                QMessageBox::Ok);
}

void FormShkjFinished::on_pushButtonUpload_clicked()
{
    if (!AccountState::admit(m_serviceState, this))
        return;
    QPointer<FormShkjFinished> guard(this);
    ModalDialog<DialogSubmit> dialog(new DialogSubmit(this));
    dialog->setAccountInfo(m_accountInfo);
    const int result = dialog.exec();
    if (guard && result == QDialog::Accepted)
        onDataUpdated();
}

void FormShkjFinished::on_pushButtonDownload_clicked()
{
    if (AccountState::admit(m_serviceState, this))
        downloadTask(m_currentRecordId, m_currentQueryCode);
}

// --- Result panel

void FormShkjFinished::initResultPanel()
{
    ui->widgetQuicikCheck->setProperty("class", QStringLiteral("highframe"));
    // The statistics' names are the service's text.
    ServerMessage::plain({ui->labelValidNum, ui->labelKong, ui->labelTing, ui->labelGuan, ui->labelShiHao});
    ui->widgetExactCheck->setProperty("class", QStringLiteral("lowframe"));

    const QPixmap quick(QStringLiteral(":/quick_result_bg.jpg"));
    const int half = quick.height() / 2;
    ui->labelBarShiHao->setPixmap(quick.copy(0, half, quick.width(), half));
    ui->labelBarWeizhi->setPixmap(quick.copy(0, 0, quick.width(), half));

    const QPixmap forecast(QStringLiteral(":/forcast_result_bg.jpg"));
    const int quarter = forecast.height() / 4;
    QLabel *forecastBars[] = {ui->labelBarShiHao2, ui->labelBarKong, ui->labelBarTing, ui->labelBarGuan};
    for (int i = 0; i < 4; ++i)
        forecastBars[i]->setPixmap(forecast.copy(0, i * quarter, forecast.width(), quarter));

    const QPixmap samples(QStringLiteral(":/sample_small.jpg"));
    const int swatch = samples.width() / 10;
    QLabel *swatches[] = {ui->labelSampleShiHao, ui->labelSampleWeizhi, ui->labelSampleShiHao2,
                          ui->labelSampleKong,   ui->labelSampleTing,   ui->labelSampleGuan};
    for (int i = 0; i < 6; ++i)
        swatches[i]->setPixmap(samples.copy(i * swatch, 0, swatch, samples.height()));

    ui->labelSplitLine->setStyleSheet(QStringLiteral("background:#dadedf"));
    ui->labelSplitLine->setFixedHeight(1);
    for (QLabel *bar : {ui->labelBarShiHao, ui->labelBarWeizhi, ui->labelBarShiHao2, ui->labelBarKong,
                        ui->labelBarTing, ui->labelBarGuan})
        bar->setFixedWidth(0);
}

void FormShkjFinished::resetResultStatistics()
{
    clearResultFigures();
    ui->pushButtonDownload->setEnabled(false);
}

void FormShkjFinished::clearResultFigures()
{
    ui->labelShiHao->setText(QStringLiteral("实号"));
    ui->labelKong->setText(QStringLiteral("空号"));
    ui->labelTing->setText(QStringLiteral("停机"));
    ui->labelGuan->setText(QStringLiteral("关机"));
    ui->labelValidNum->setText(QStringLiteral("实号"));
    ui->labelInvalidNum->setText(QStringLiteral("未知"));
    for (QLabel *bar : {ui->labelBarShiHao, ui->labelBarWeizhi, ui->labelBarShiHao2, ui->labelBarKong,
                        ui->labelBarTing, ui->labelBarGuan})
        bar->setFixedWidth(0);
}

void FormShkjFinished::showResultStatistics(const QString &totalText, const QStringList &statistics,
                                            const QStringList &lists, const QString &status)
{
    const int total = totalText.toInt();
    // The button changes only where the record calls for it: disabled in passing, it would hand
    // its focus on (a pass shows the chosen record again).
    clearResultFigures();
    double real = 0;
    double empty = 0;
    double stopped = 0;
    double off = 0;
    double forecastReal = 0;
    if (statistics.size() == 2 && lists.size() == 2) {
        const QStringList quickStats = statistics.at(0).split(QLatin1Char('|'));
        const QStringList quickCounts = lists.at(0).split(QLatin1Char(','));
        if (quickStats.size() == 3 && quickCounts.size() == 3) {
            real = quickCounts.at(2).toInt();
            // Without numbers there is no share to show: the labels keep their reset texts.
            if (total >= 1) {
                const double unknown = total - real;
                ui->labelValidNum->setText(quickStats.at(2));
                ui->labelInvalidNum->setText(QStringLiteral("未知:%1(%2%)")
                                                 .arg(QString::number(unknown))
                                                 .arg(QString::number(unknown * 100 / total, 'f', 2)));
            }
        }
        const QStringList forecastStats = statistics.at(1).split(QLatin1Char('|'));
        const QStringList forecastCounts = lists.at(1).split(QLatin1Char(','));
        if (forecastStats.size() == 5 && forecastCounts.size() == 4) {
            empty = forecastCounts.at(0).toInt();
            stopped = forecastCounts.at(1).toInt();
            off = forecastCounts.at(2).toInt();
            forecastReal = forecastCounts.at(3).toInt();
            ui->labelKong->setText(forecastStats.at(0));
            ui->labelTing->setText(forecastStats.at(1));
            ui->labelGuan->setText(forecastStats.at(2));
            ui->labelShiHao->setText(forecastStats.at(3));
            ui->labelTip->clear();
        } else {
            ui->labelTip->setText(QStringLiteral("<font color=red>数量不足，无法预测。</font>"));
        }
    }
    if (total < 1) {
        ui->labelTip->clear();
    } else {
        ui->labelBarShiHao->setFixedWidth(barWidth(kBarWidth * real / total));
        ui->labelBarWeizhi->setFixedWidth(barWidth((1 - real / total) * kBarWidth));
        ui->labelBarShiHao2->setFixedWidth(barWidth(kBarWidth * forecastReal / total));
        ui->labelBarKong->setFixedWidth(barWidth(kBarWidth * empty / total));
        ui->labelBarTing->setFixedWidth(barWidth(kBarWidth * stopped / total));
        ui->labelBarGuan->setFixedWidth(barWidth(kBarWidth * off / total));
    }
    ui->pushButtonDownload->setEnabled(status == QLatin1String("2") || status == QLatin1String("3"));
}

// --- Download and save

void FormShkjFinished::downloadTask(const QString &recordId, const QString &queryCode)
{
    if (Account::fromMap(m_accountInfo).ssoHash().isEmpty()) {
        AccountState::admit(AccountState::NotSignedOn, this);
        return;
    }
    if (recordId.isEmpty()) {
        ServerMessage::critical(this, QStringLiteral("提示"), QStringLiteral("请先选择要下载的任务单！"), QMessageBox::Ok);
        return;
    }
    QString count;
    QString status;
    for (int task = 0; task < m_model->rowCount(); ++task) {
        if (m_model->isPlaceholder() || m_model->value(task, ShkjTasks::IdColumn) != recordId)
            continue;
        // Upload rows hold no count: they have nothing to download.
        count = m_model->value(task, ShkjTasks::RealColumn);
        status = m_model->isUpload(task) ? QString() : m_model->value(task, ShkjTasks::StateColumn);
    }
    if (count.isEmpty() || status.isEmpty()) {
        ServerMessage::critical(this, QStringLiteral("提示"), QStringLiteral("无法获取下载文件必要的信息！"),
                              QMessageBox::Ok);
        return;
    }
    QPointer<FormShkjFinished> guard(this);
    if (status == QLatin1String("2")) {
        const auto answer = QMessageBox::question(nullptr, QStringLiteral("确认"), QStringLiteral("您确定要下载吗？"),
                                                  QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (!guard || answer != QMessageBox::Yes)
            return;
    }
    const QString path = askSavePath(queryCode);
    if (!guard || path.isEmpty())
        return;
    const QString cache = ShkjDB::getShkjCachePath(recordId);
    setCursor(Qt::WaitCursor);
    if (!cache.isEmpty() && QFileInfo(cache).isFile())
        copyCachedResult(path, cache);
    else
        downloadResultFile(path, recordId, status, count);
    if (guard)
        setCursor(Qt::ArrowCursor);
}

QString FormShkjFinished::askSavePath(const QString &queryCode)
{
    const QString folder = StartFolder::forExport();
    // The query code comes from the server: it names the proposed file only as a plain name.
    const QString name = QStringLiteral("实号快检_%1.zip").arg(queryCode);
    const QString proposed = TempFolder::isPlainName(name) ? folder + QLatin1Char('/') + name : folder;
    const QString path = ModalFileDialog::saveFileName(this, QStringLiteral("另存为"), proposed,
                                                       tr("ZIP Files (*.zip)"));
    if (!path.isEmpty())
        StartFolder::rememberExport(QFileInfo(path).absolutePath());
    return path;
}

void FormShkjFinished::downloadResultFile(const QString &path, const QString &recordId, const QString &status,
                                          const QString &count)
{
    QPointer<FormShkjFinished> guard(this);
    const QSharedPointer<vorn::VornLink2> client = m_vornLink;
    const QString hash = Account::fromMap(m_accountInfo).ssoHash();
    // Deleted, or signed off (or on anew), while waiting: nothing more for that account.
    const auto stillWanted = [&] { return guard && hash == Account::fromMap(m_accountInfo).ssoHash(); };
    if (!quickcheck::PaidDownload::admitted(this, *client, QStringLiteral("DlShkjResultFile"),
                                            QStringLiteral("%1,%2").arg(status, count), hash, stillWanted))
        return;
    const vorn::RespDlShkjResultFile reply(client->dlShkjResultFile(recordId, hash));
    if (!stillWanted() || !quickcheck::PaidDownload::received(this, reply))
        return;
    // One record's copy never stands for another's: each has a folder of its own.
    QString cached;
    if (!ResultFiles::saveResult(path, reply.getFileContent(), QLatin1String(ModuleId),
                                 Account::fromMap(m_accountInfo).userCode(), {recordId}, &cached)
        || cached.isEmpty()) {
        saveFailed(path);
        return;
    }
    // The user's file is saved either way; a copy no row names would only fill the cache.
    const bool recorded = ShkjDB::updateShkjCachePath(recordId, cached) == 0;
    if (!recorded)
        ResultFiles::dropUnrecorded(cached, path);
    emit dataDownload();
    if (!guard)
        return;
    if (recorded) {
        ServerMessage::information(this, QStringLiteral("提示"), QStringLiteral("下载成功！"), QMessageBox::Ok);
        return;
    }
    // Still "not downloaded", the next download of the task is asked for, and may be billed, as the first.
    ServerMessage::warning(this, QStringLiteral("提示"),
                           QStringLiteral("下载成功，文件已保存到：\n%1\n但任务的下载状态未能保存，仍显示为未下载；"
                                          "再次下载将重新确认，并可能再次扣费。")
                               .arg(QDir::toNativeSeparators(path)),
                           QMessageBox::Ok);
}

void FormShkjFinished::copyCachedResult(const QString &path, const QString &cachePath)
{
    // The save dialog asked before a file was replaced.
    if (!ResultFiles::copyReplacing(cachePath, path)) {
        saveFailed(path);
        return;
    }
    ServerMessage::information(this, QStringLiteral("提示"), QStringLiteral("下载成功！"), QMessageBox::Ok);
}

void FormShkjFinished::saveFailed(const QString &path)
{
    ServerMessage::critical(this, QStringLiteral("提示"), SaveTarget::failureText(QStringLiteral("文件保存失败"), path),
                            QMessageBox::Ok);
}
