/*
 * Shows the signed-in user's monthly real-number quotas in a five-row table and the service rules
 * in a web view. setAccountInfo() keeps the map and starts the timer; onTimeOut() then makes a
 * blocking request with the account's sign-on hash, drops the answer if the dialog went or the
 * account changed meanwhile, and fills the table. While the request waits, m_loadCall points at
 * its client, so the destructor and an account change can abort it.
 */
#include "DialogViewFeeDetail.h"
#include "ui_DialogViewFeeDetail.h"

#include "constants.h"

#include <database/KOVDataBase.h>
#include <page/Account.h>
#include <shared/common/ServerMessage.h>
#include <vorn-client/RespGetUserSHXZServiceInfo.h>
#include <vorn-client/VornLink2.h>

#include <QFile>
#include <QHeaderView>
#include <QPointer>
#include <QPushButton>
#include <QTextCodec>
#include <QTimer>

using namespace RiddleConstants;

namespace {

// Empty or non-numeric text counts as 0, which is what toInt() gives on failure.
int count(const QString &text)
{
    return text.toInt();
}

// Gives the quota left as text: limit "500" and used "120" give "380", and a used count above the
// limit gives a negative figure.
QString difference(const QString &limit, const QString &used)
{
    return QString::number(count(limit) - count(used));
}

} // namespace

DialogViewFeeDetail::DialogViewFeeDetail(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::DialogViewFeeDetail)
{
    ui->setupUi(this);
    initVariables();
    initUI();
    loadRulePage();
}

DialogViewFeeDetail::~DialogViewFeeDetail()
{
    // Aborting lets a request still blocking in onTimeOut() return, and its guard then finds the
    // dialog gone.
    if (m_loadCall)
        m_loadCall->abort();
    delete ui;
    delete m_loadTimer;
}

void DialogViewFeeDetail::initVariables()
{
    // Only setAccountInfo() starts the timer, and the first timeout stops it, so a burst of calls
    // fires it once.
    m_loadTimer = new QTimer;
    m_loadTimer->setInterval(50);
    m_loadTimer->stop();
    connect(m_loadTimer, &QTimer::timeout, this, &DialogViewFeeDetail::onTimeOut);
}

void DialogViewFeeDetail::initUI()
{
    QTableWidget *table = ui->tableWidget;
    const QStringList headers{"项目", "号码类型", "已下载实号", "限额剩余", "包月累计实号下载量", "包月期内剩余实号下载量"};
    table->setColumnCount(headers.size());
    table->setHorizontalHeaderLabels(headers);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setShowGrid(true);
    table->setAlternatingRowColors(true);
    table->verticalHeader()->setVisible(false);
    table->horizontalHeader()->setStyleSheet(QStringLiteral("font:12px"));
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    table->setSortingEnabled(false);
    const QList<int> widths{110, 80, 90, 80, 160, 160};
    for (int i = 0; i < widths.size(); ++i)
        table->setColumnWidth(i, widths.at(i));
    // There is one row for each of the five lines that onTimeOut() fills, in the order of the
    // headers above.
    table->setRowCount(5);
    setFixedSize(830, 300);
    ui->buttonBox->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    ui->buttonBox->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
}

void DialogViewFeeDetail::loadRulePage()
{
    QFile file(QStringLiteral(":/rule.htm"));
    if (!file.open(QIODevice::ReadOnly))
        return;
    // The resource is decoded with the locale's codec; if the file cannot be opened, the web view
    // stays empty.
    const QString html = QTextCodec::codecForLocale()->toUnicode(file.readAll());
    file.close();
    ui->webView->setHtml(html, QUrl());
}

void DialogViewFeeDetail::setAccountInfo(QMap<QString, QString> accountInfo)
{
    const QString hash = Account::fromMap(accountInfo).ssoHash();
    // Only a request for a different sign-on hash is aborted; a request for the same account keeps
    // running and its answer is still used.
    if (m_loadCall && hash != Account::fromMap(m_accountInfo).ssoHash())
        m_loadCall->abort();
    m_accountInfo = accountInfo;
    m_loadTimer->start();
}

void DialogViewFeeDetail::onTimeOut()
{
    // The timer is stopped first so that it cannot fire again while the request below blocks.
    m_loadTimer->stop();
    QPointer<DialogViewFeeDetail> guard(this);
    // A fresh client on the stack for each load; m_loadCall points at it only while
    // getUserSHXZServiceInfo() waits.
    vorn::VornLink2 link(KOVDataBase::getVornHost(), QLatin1String(VornPort));
    setCursor(Qt::WaitCursor);
    const QString hash = Account::fromMap(m_accountInfo).ssoHash();
    m_loadCall = &link;
    const QString text = link.getUserSHXZServiceInfo(hash);
    // The dialog may have been closed, or given another account, while the call waited.
    if (!guard)
        return;
    m_loadCall = nullptr;
    setCursor(Qt::ArrowCursor);
    // An answer for an account no longer shown is dropped, because setAccountInfo() started the
    // timer again for the new account.
    if (hash != Account::fromMap(m_accountInfo).ssoHash())
        return;
    const vorn::RespGetUserSHXZServiceInfo reply(text);
    // Any return code other than 1 shows the service's memo and leaves the table as it was.
    if (reply.getRtnCode() != 1) {
        ServerMessage::critical(this, QStringLiteral("资费信息"), reply.getRtnMemo());
        return;
    }
    const QString zxsh = QStringLiteral("自选实号");
    const QString monthDown = QString::number(count(reply.getMonthDownShzs()));
    // These are the monthly package totals, shown once across all rows through the spans below.
    const QString monthLeft = difference(reply.getMonthMaxDownShzs(), reply.getMonthDownShzs());
    const QList<QStringList> rows{
        {zxsh, QStringLiteral("[1-7天]"), QString::number(count(reply.getZxshMonthDownIn7dayShzs())),
         difference(reply.getZxshMonthMaxDownIn7dayShzs(), reply.getZxshMonthDownIn7dayShzs()), monthDown,
         monthLeft},
        {zxsh, QStringLiteral("[7天-1个月]"), QString::number(count(reply.getZxshMonthDownIn1MonthShzs())),
         difference(reply.getZxshMonthMaxDownIn1MonthShzs(), reply.getZxshMonthDownIn1MonthShzs()), QString(),
         QString()},
        {zxsh, QStringLiteral("[1-3个月]"), QString::number(count(reply.getZxshMonthDownIn3MonthShzs())),
         difference(reply.getZxshMonthMaxDownIn3MonthShzs(), reply.getZxshMonthDownIn3MonthShzs()), QString(),
         QString()},
        {zxsh, QStringLiteral("3个月以后"), QString::number(count(reply.getZxshMonthDownIn6MonthShzs())),
         difference(reply.getZxshMonthMaxDownIn6MonthShzs(), reply.getZxshMonthDownIn6MonthShzs()), QString(),
         QString()},
        {QStringLiteral("实号快检"), QStringLiteral("[全部]"), QString::number(count(reply.getZxshMonthDownShzs())),
         difference(reply.getZxshMonthMaxDownShzs(), reply.getZxshMonthDownShzs()), QString(), QString()},
    };
    QTableWidget *table = ui->tableWidget;
    for (int row = 0; row < rows.size(); ++row) {
        for (int column = 0; column < rows.at(row).size(); ++column) {
            auto *item = new QTableWidgetItem(rows.at(row).at(column));
            item->setTextAlignment(Qt::AlignCenter);
            table->setItem(row, column, item);
        }
    }
    // Column 0 merges rows 0-3 under one "自选实号" cell, and columns 4 and 5 merge all five rows,
    // covering the empty strings of rows 1-4.
    table->setSpan(0, 0, 4, 1);
    table->setSpan(0, 4, 5, 1);
    table->setSpan(0, 5, 5, 1);
}
