/*
 * Specializes the shared finished tab for number checks. The constructor binds ten data keys plus
 * a download column to the table and its filter controls, and the overrides supply the data.
 * Finished batches come from the local database through a reading built by finishedTasks, and
 * result files come from the service through fetchResult. Their cache paths are kept in the
 * database under client id and batch id. A panel of ten categories shows the resulttj text of the
 * selected row, with one bar per line whose width follows the percentage in that line.
 */
#include "FormBzjcFinished.h"
#include "ui_FormBzjcFinished.h"

#include "constants.h"

#include <shared/checktabs/ResultFiles.h>
#include <shared/common/ServerMessage.h>
#include <shared/common/TaskTable.h>

#include <base/DebugLine.h>
#include <database/KOVDataBase.h>
#include <numchk-client/NumChkLink.h>
#include <numchk-client/RespDlResultFile.h>

#include <QDebug>
#include <QPixmap>

namespace {
// Column 4 holds resulttj, the fifth key, whose text feeds the statistics panel.
constexpr int StatisticsColumn = 4;
// This is the width a 100 % share reaches. Shares scale linearly, so 25 % gives 162.
constexpr int StripWidth = 650;
} // namespace

FormBzjcFinished::FormBzjcFinished(QWidget *parent)
    : FinishedTab(parent)
    , ui(new Ui::FormBzjcFinished)
    , m_numChk(new numchk::NumChkLink(QString(), QString()))
{
    ui->setupUi(this);
    initStatistics();
    Settings settings;
    settings.keys = QStringList{QStringLiteral("batchid"),    QStringLiteral("isdeliver"),  QStringLiteral("ispass"),
                                QStringLiteral("detail"),     QStringLiteral("resulttj"),   QStringLiteral("submittime"),
                                QStringLiteral("finishtime"), QStringLiteral("finishcount"), QStringLiteral("settlefee"),
                                QStringLiteral("giftfee")};
    // There are eleven headers against ten keys. The last header, 下载, belongs to the download
    // column, which has no data key.
    settings.headers = QStringList{QString(),
                                   QStringLiteral("状态"),
                                   QStringLiteral("是否放行"),
                                   QStringLiteral("原始文件"),
                                   QStringLiteral("详细统计"),
                                   QStringLiteral("提交时间"),
                                   QStringLiteral("完成时间"),
                                   QStringLiteral("已检测"),
                                   QStringLiteral("费用"),
                                   QStringLiteral("赠送消耗"),
                                   QStringLiteral("下载")};
    // Widths follow the headers, so ispass and resulttj get 0 while their values stay in the row
    // data.
    settings.widths = {20, 30, 0, 110, 0, 140, 140, 73, 61, 60, 40};
    settings.integerKeys = QStringList{QStringLiteral("finishcount")};
    settings.realKeys = QStringList{QStringLiteral("settlefee"), QStringLiteral("giftfee")};
    settings.adjustedKeys = QStringList{QStringLiteral("detail")};
    settings.releaseKey = QStringLiteral("ispass");
    // Column 2 is where the ispass key, named as releaseKey, sits.
    settings.releaseColumn = 2;
    settings.placeholderRows = 8;
    settings.placeholderColumn = 6;
    settings.successCode = 2;
    settings.cacheModule = QLatin1String(NumCheckConstants::ModuleId);
    bind({ui->tableWidget, ui->radioButtonAll, ui->radioButtonUndown, ui->radioButtonDown, ui->checkBoxAll,
          ui->pushButtonDownload},
         settings);
}

FormBzjcFinished::~FormBzjcFinished()
{
    m_numChk->abort();
    delete m_numChk;
    delete ui;
    DebugLine::write(QStringLiteral("FormRiddle.FormBzjcFinished Destroyed."));
}

void FormBzjcFinished::initStatistics()
{
    ui->widgetExactCheck->setProperty("class", QStringLiteral("lowframe2"));
    // Line order of the statistics text; picture: band of the bar picture and column of the
    // sample picture that colour the category.
    m_categories = {
        {ui->labelBarKong, ui->labelSampleKong, ui->labelKong, QStringLiteral("空号"), 3},
        {ui->labelBarTing, ui->labelSampleTing, ui->labelTing, QStringLiteral("停机"), 4},
        {ui->labelBarGuan, ui->labelSampleGuan, ui->labelGuan, QStringLiteral("关机"), 5},
        {ui->labelBarHrxz, ui->labelSampleHrxz, ui->labelHrxz, QStringLiteral("呼入限制"), 6},
        {ui->labelBarWfjt, ui->labelSampleWfjt, ui->labelWfjt, QStringLiteral("无法接通"), 7},
        {ui->labelBarLdtx, ui->labelSampleLdtx, ui->labelLdtx, QStringLiteral("来电提醒"), 8},
        {ui->labelBarShiHao, ui->labelSampleShiHao, ui->labelShiHao, QStringLiteral("实号"), 2},
        {ui->labelBarQwld, ui->labelSampleQwdr, ui->labelQwld, QStringLiteral("请勿来电"), 0},
        {ui->labelBarLaji, ui->labelSampleLaji, ui->labelLaji, QStringLiteral("垃圾号码"), 1},
        {ui->labelBarOther, ui->labelSampleOther, ui->labelOther, QStringLiteral("其他"), 9},
    };
    // Each picture holds ten cells: the bar picture stacks ten bands from top to bottom, and the
    // sample picture sets ten columns side by side. A category's picture number picks its cell;
    // for example, picture 3 in a 300-pixel-high bar picture takes rows 90 to 119.
    const QPixmap bands(QStringLiteral(":/exact_result_bg.jpg"));
    const QPixmap columns(QStringLiteral(":/sample_small.jpg"));
    // Integer division drops any remainder rows or columns at the far edge of each picture.
    const int bandHeight = bands.height() / 10;
    const int columnWidth = columns.width() / 10;
    for (const Category &category : qAsConst(m_categories)) {
        category.bar->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        category.bar->setPixmap(bands.copy(0, category.picture * bandHeight, bands.width(), bandHeight));
        category.sample->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        category.sample->setPixmap(columns.copy(category.picture * columnWidth, 0, columnWidth, columns.height()));
        // The lines of the statistics are the service's text.
        ServerMessage::plain({category.text});
    }
}

void FormBzjcFinished::setClientID(QString clientID)
{
    m_clientID = clientID;
}

void FormBzjcFinished::setClientName(QString name)
{
    m_clientName = name;
}

void FormBzjcFinished::setHost(QString host, QString port)
{
    m_host = host;
    m_port = port;
    m_numChk->setHost(host, port);
}

FormBzjcFinished::TaskReading FormBzjcFinished::finishedTasks(const QString &userCode, const QString &isdeliver) const
{
    // The reading captures copies of the user code, client id and filter, and not this, so it does
    // not depend on the form once it is built.
    return [userCode, clientId = m_clientID, isdeliver] {
        return KOVDataBase::getBzjcCheckFinishInfos(userCode, clientId, isdeliver);
    };
}

FormBzjcFinished::Result FormBzjcFinished::fetchResult(const QString &taskId, const QString &loginKey)
{
    const numchk::RespDlResultFile reply(m_numChk->dlResultFile(taskId, loginKey));
    return {reply.getRtnCode(), reply.getRtnMemo(), reply.getFileContent()};
}

void FormBzjcFinished::abortFetch()
{
    m_numChk->abort();
}

QString FormBzjcFinished::cachePath(const QString &taskId)
{
    return KOVDataBase::getBzjcCachePath(m_clientID, taskId);
}

bool FormBzjcFinished::setCachePath(const QString &taskId, const QString &path)
{
    // The database update signals success by returning 0, and any other value counts as a failure.
    return KOVDataBase::updateBzjcCachePath(m_clientID, taskId, path) == 0;
}

QStringList FormBzjcFinished::cacheFolders(const QString &taskId) const
{
    // The two providers may hand out the same batch id and share the user's cache folder.
    return {m_clientID, taskId};
}

QString FormBzjcFinished::namePrefix() const
{
    return m_clientName;
}

bool FormBzjcFinished::archiveFiles(const QString &archivePath, const QStringList &files)
{
    return checktabs::ResultFiles::archive(archivePath, files);
}

void FormBzjcFinished::adjustCell(const QString &key, const QString &value, QVariant *display,
                                  Qt::Alignment *alignment) const
{
    if (key != QLatin1String("detail"))
        return;
    *alignment = Qt::AlignLeft | Qt::AlignVCenter;
    // The detail text is split at CRLF, and the part of its fifth line after the full-width colon
    // is shown; for example, "X：a.txt" shows "a.txt". With fewer than five lines the display is
    // left as passed in, and a fifth line without the colon shows empty.
    const QStringList lines = value.split(QStringLiteral("\r\n"));
    if (lines.size() >= 5) {
        const QStringList parts = lines.at(4).split(QStringLiteral("："));
        *display = parts.value(1);
    }
}

void FormBzjcFinished::showStatistics(int row)
{
    // The statistics come from the hidden resulttj column of the given row.
    showResultStatistics(text(row, StatisticsColumn));
}

void FormBzjcFinished::showResultStatistics(const QString &resulttj)
{
    const QStringList lines = resulttj.split(QStringLiteral("\r\n"));
    qDebug().noquote() << lines.size() << lines;
    // The text must have exactly one line per category, ten in all, matched by position to
    // m_categories. Any other count resets the panel, and that includes an empty text, which
    // splits into one line.
    if (lines.size() != m_categories.size()) {
        clearStatistics();
        return;
    }
    for (int i = 0; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        // The share is what stands between the line's first "(" (not its first character) and
        // its last ")", at least one character.
        QString percent = QStringLiteral("0");
        const int open = line.indexOf(QLatin1Char('('));
        const int close = line.lastIndexOf(QLatin1Char(')'));
        if (open > 0 && close >= open + 2)
            percent = line.mid(open + 1, close - open - 1).remove(QLatin1Char('%'));
        const Category &category = m_categories.at(i);
        category.text->setText(line);
        // A share over 100 % is bad data: the bar stays inside the strip.
        const int width = int(percent.toDouble() * StripWidth / 100);
        category.bar->setFixedWidth(qBound(0, width, StripWidth));
    }
}

// Every category goes back to its default text and an empty bar, which is the state shown when no
// valid statistics are available.
void FormBzjcFinished::clearStatistics()
{
    for (const Category &category : qAsConst(m_categories)) {
        category.text->setText(category.defaultText);
        category.bar->setFixedWidth(0);
    }
}
