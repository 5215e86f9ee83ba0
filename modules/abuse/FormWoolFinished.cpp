/*
 * Fills the shared finished-tasks tab for this module: it supplies the database reading of
 * finished tasks, the service call that downloads a result file, the cache path kept per task in
 * the database and the archive step for batches. When a row is selected the tab calls
 * showStatistics(), which reads counts from the row's cells and sizes three bars against the panel
 * width; clearStatistics() resets the labels and bars. The bar and sample pictures are cut from
 * two resource images once at construction.
 */
#include "FormWoolFinished.h"
#include "ui_FormWoolFinished.h"

#include "constants.h"

#include <shared/checktabs/ResultFiles.h>
#include <shared/common/TaskTable.h>

#include <abuse-client/RespDlFhymResultFile.h>
#include <abuse-client/WoolLink.h>
#include <base/DebugLine.h>
#include <database/KOVDataBase.h>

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

// Positions in settings.keys: 6 is "hmzs", 8 "zcsl", 9 "ycsl" and 10 "wzsl".
enum Column { TotalColumn = 6, NormalColumn = 8, AbnormalColumn = 9, UnknownColumn = 10 };

// The cache folder of the results: "Wool" with a capital W, apart from the upload folders.
const char kCacheModule[] = "Wool";

// Cuts the index-th of ten horizontal bands; integer division drops leftover rows, so a
// 105-pixel-high picture gives 10-pixel bands, and band 1 covers rows 10 to 19.
QPixmap horizontalStrip(const QPixmap &picture, int index)
{
    const int height = picture.height() / kStrips;
    return picture.copy(0, index * height, picture.width(), height);
}

// Same cut across the width: bands width/10 pixels wide.
QPixmap verticalSlice(const QPixmap &picture, int index)
{
    const int width = picture.width() / kStrips;
    return picture.copy(index * width, 0, width, picture.height());
}

} // namespace

FormWoolFinished::FormWoolFinished(QWidget *parent)
    : FinishedTab(parent)
    , ui(new Ui::FormWoolFinished)
    , m_woolLink(new wool::WoolLink)
{
    ui->setupUi(this);
    initStatistics();
    Settings settings;
    settings.keys = QStringList{QStringLiteral("taskid"),     QStringLiteral("isdeliver"),
                                QStringLiteral("pnumfiletype"), QStringLiteral("origfilename"),
                                QStringLiteral("createtime"), QStringLiteral("finishtime"),
                                QStringLiteral("hmzs"),       QStringLiteral("feecount"),
                                QStringLiteral("zcsl"),       QStringLiteral("ycsl"),
                                QStringLiteral("wzsl"),       QStringLiteral("settlefee"),
                                QStringLiteral("giftfee")};
    // One header more than keys: the last, "下载", has no data key.
    settings.headers = QStringList{QString(),
                                   QStringLiteral("状态"),
                                   QStringLiteral("文件类型"),
                                   QStringLiteral("原始文件"),
                                   QStringLiteral("提交时间"),
                                   QStringLiteral("完成时间"),
                                   QStringLiteral("号码总数"),
                                   QStringLiteral("计费数量"),
                                   QStringLiteral("正常数量"),
                                   QStringLiteral("异常数量"),
                                   QStringLiteral("未知数量"),
                                   QStringLiteral("费用"),
                                   QStringLiteral("赠送消耗"),
                                   QStringLiteral("下载")};
    // Fourteen widths, one per header.
    settings.widths = {20, 30, 0, 130, 0, 140, 0, 73, 60, 60, 60, 60, 0, 40};
    settings.integerKeys = QStringList{QStringLiteral("feecount")};
    settings.realKeys = QStringList{QStringLiteral("settlefee"), QStringLiteral("giftfee")};
    // Placeholder texts go to column 7: column 6 takes no room on screen.
    settings.placeholderRows = 15;
    settings.placeholderColumn = 7;
    // The page leaves the table room for four rows.
    settings.placeholderRow = 1;
    settings.signOnKey = true;
    settings.successCode = 1;
    settings.cacheModule = QLatin1String(kCacheModule);
    settings.cacheRequired = true;
    // The proposed name of a batch keeps one "_" per ticked task.
    settings.batchNameShowsIds = false;
    bind({ui->tableWidget, ui->radioButtonAll, ui->radioButtonUndown, ui->radioButtonDown, ui->checkBoxAll,
          ui->pushButtonDownload},
         settings);
}

FormWoolFinished::~FormWoolFinished()
{
    // A download waiting in the service client ends at once.
    m_woolLink->abort();
    delete m_woolLink;
    delete ui;
    DebugLine::write(QStringLiteral("FormWool.FormWoolFinished Destroyed."));
}

// Bands 0, 1 and 4 go to the normal, abnormal and unknown rows; the bars get their widths only
// later, in showCounts().
void FormWoolFinished::initStatistics()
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

FormWoolFinished::TaskReading FormWoolFinished::finishedTasks(const QString &userCode, const QString &isdeliver) const
{
    // Returns the reading as a lambda holding copies of both strings, so the tab can run it later.
    return [userCode, isdeliver] { return KOVDataBase::getWoolCheckFinishInfos(userCode, isdeliver); };
}

FormWoolFinished::Result FormWoolFinished::fetchResult(const QString &taskId, const QString &loginKey)
{
    // The result file content comes back with the code and memo; saving it is left to the tab.
    const wool::RespDlFhymResultFile reply(m_woolLink->DlfhymResultFile(taskId, loginKey));
    return {reply.getRtnCode(), reply.getRtnMemo(), reply.getFileContent()};
}

void FormWoolFinished::abortFetch()
{
    m_woolLink->abort();
}

QString FormWoolFinished::cachePath(const QString &taskId)
{
    return KOVDataBase::getWoolCachePath(taskId);
}

bool FormWoolFinished::setCachePath(const QString &taskId, const QString &path)
{
    // updateWoolCachePath() returning 0 counts as success; any other value is a failure.
    return KOVDataBase::updateWoolCachePath(taskId, path) == 0;
}

QString FormWoolFinished::namePrefix() const
{
    return QLatin1String(WoolConstants::ModuleId);
}

bool FormWoolFinished::archiveFiles(const QString &archivePath, const QStringList &files)
{
    // Batch archives go through the shared ResultFiles helper.
    return zipFiles(archivePath, files);
}

bool FormWoolFinished::zipFiles(const QString &zipPath, const QStringList &files)
{
    return checktabs::ResultFiles::archive(zipPath, files);
}

void FormWoolFinished::clearStatistics()
{
    // Bare names and zero-width bars, so no figures of the previous task remain.
    ui->labelZc->setText(QStringLiteral("正常"));
    ui->labelYc->setText(QStringLiteral("异常"));
    ui->labelWz->setText(QStringLiteral("未知"));
    ui->labelBarZc->setFixedWidth(0);
    ui->labelBarYc->setFixedWidth(0);
    ui->labelBarWz->setFixedWidth(0);
}

void FormWoolFinished::showStatistics(int row)
{
    // Cells are read as texts and converted; a row with 200, 150, 30 and 20 gives shares of 75 %,
    // 15 % and 10 %.
    showCounts(TaskTable::toInt(text(row, TotalColumn)), TaskTable::toInt(text(row, NormalColumn)),
               TaskTable::toInt(text(row, AbnormalColumn)), TaskTable::toInt(text(row, UnknownColumn)));
}

void FormWoolFinished::showCounts(int total, int normal, int abnormal, int unknown)
{
    // A total of 0 or below would divide by zero or give negative shares, so the panel is cleared
    // instead.
    if (total < 1) {
        clearStatistics();
        return;
    }
    const auto show = [total](QLabel *text, QLabel *bar, const QString &form, int count) {
        // Total 200, count 150: share 0.75, text "正常: 150 (75%)", bar int(650 × 0.75) = 487
        // pixels.
        const double share = double(count) / total;
        text->setText(form.arg(count).arg(QString::number(share * 100, 'g', 6)));
        // A count above the total is bad data: the bar never leaves the panel.
        bar->setFixedWidth(qBound(0, int(kBarWidth * share), kBarWidth));
    };
    show(ui->labelZc, ui->labelBarZc, QStringLiteral("正常: %1 (%2%)"), normal);
    show(ui->labelYc, ui->labelBarYc, QStringLiteral("异常: %1 (%2%)"), abnormal);
    show(ui->labelWz, ui->labelBarWz, QStringLiteral("未知: %1 (%2%)"), unknown);
}
