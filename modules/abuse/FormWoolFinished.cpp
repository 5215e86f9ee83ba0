#include "FormWoolFinished.h"
#include "ui_FormWoolFinished.h"

#include "constants.h"

#include <base/DebugLine.h>

#include <QLabel>
#include <QPixmap>

namespace {

// Width of the statistics panel, which a share of 100 % fills.
constexpr int kBarWidth = 650;
// The panel's pictures are cut into ten strips; these are the normal, abnormal and unknown ones.
constexpr int kStrips = 10;
constexpr int kNormalStrip = 0;
constexpr int kAbnormalStrip = 1;
constexpr int kUnknownStrip = 4;

enum Column { TotalColumn = 6, NormalColumn = 8, AbnormalColumn = 9, UnknownColumn = 10 };

QPixmap horizontalStrip(const QPixmap &picture, int index)
{
    const int height = picture.height() / kStrips;
    return picture.copy(0, index * height, picture.width(), height);
}

QPixmap verticalSlice(const QPixmap &picture, int index)
{
    const int width = picture.width() / kStrips;
    return picture.copy(index * width, 0, width, picture.height());
}

int countOf(const QTableWidget *table, int row, int column)
{
    const QTableWidgetItem *item = table->item(row, column);
    return item ? item->data(Qt::UserRole).toString().toInt() : 0;
}

} // namespace

FormWoolFinished::FormWoolFinished(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::FormWoolFinished)
{
    ui->setupUi(this);
    initUI();
    resetStatistics();
}

FormWoolFinished::~FormWoolFinished()
{
    delete ui;
    DebugLine::write(QStringLiteral("FormWool.FormWoolFinished Destroyed."));
}

void FormWoolFinished::initUI()
{
    const QPixmap bars(QStringLiteral(":/exact_result_bg.jpg"));
    ui->labelBarZc->setPixmap(horizontalStrip(bars, kNormalStrip));
    ui->labelBarYc->setPixmap(horizontalStrip(bars, kAbnormalStrip));
    ui->labelBarWz->setPixmap(horizontalStrip(bars, kUnknownStrip));
    const QPixmap samples(QStringLiteral(":/sample_small.jpg"));
    ui->labelSampleZc->setPixmap(verticalSlice(samples, kNormalStrip));
    ui->labelSampleYc->setPixmap(verticalSlice(samples, kAbnormalStrip));
    ui->labelSampleWz->setPixmap(verticalSlice(samples, kUnknownStrip));
}

void FormWoolFinished::setAccountInfo(QMap<QString, QString> info)
{
    if (info.value(QLatin1String(WoolConstants::SsoHashKey)).isEmpty())
        resetStatistics();
}

void FormWoolFinished::resetStatistics()
{
    ui->labelZc->setText(QStringLiteral("正常"));
    ui->labelYc->setText(QStringLiteral("异常"));
    ui->labelWz->setText(QStringLiteral("未知"));
    ui->labelBarZc->setFixedWidth(0);
    ui->labelBarYc->setFixedWidth(0);
    ui->labelBarWz->setFixedWidth(0);
}

void FormWoolFinished::showStatistics(int total, int normal, int abnormal, int unknown)
{
    if (total < 1) {
        resetStatistics();
        return;
    }
    const auto show = [total](QLabel *text, QLabel *bar, const QString &form, int count) {
        const double share = double(count) / total;
        text->setText(form.arg(count).arg(QString::number(share * 100, 'g', 6)));
        // A count above the total is bad data: the bar never leaves the panel.
        bar->setFixedWidth(qBound(0, int(kBarWidth * share), kBarWidth));
    };
    show(ui->labelZc, ui->labelBarZc, QStringLiteral("正常: %1 (%2%)"), normal);
    show(ui->labelYc, ui->labelBarYc, QStringLiteral("异常: %1 (%2%)"), abnormal);
    show(ui->labelWz, ui->labelBarWz, QStringLiteral("未知: %1 (%2%)"), unknown);
}

void FormWoolFinished::on_tableWidget_cellClicked(int row, int column)
{
    if (row < 0 || column < 0)
        return;
    const QTableWidget *table = ui->tableWidget;
    showStatistics(countOf(table, row, TotalColumn), countOf(table, row, NormalColumn),
                   countOf(table, row, AbnormalColumn), countOf(table, row, UnknownColumn));
}
