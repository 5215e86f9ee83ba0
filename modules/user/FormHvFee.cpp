/*
 * Lists the signed-on user's payment records between two dates. The query button sends the date
 * range and user hash through SsoLink and checks that the form still exists. It then warns,
 * reports a timeout, or fills the table from the response's key-to-values map; any other result
 * shows the no-information view. setUserHash only stores the hash, and an empty one resets the
 * form; queries run on the button alone.
 */
#include "FormHvFee.h"
#include "ui_FormHvFee.h"

#include "AccountTable.h"

#include <base/DebugLine.h>
#include <shared/common/ServerMessage.h>
#include <sso-client/RespGetHvPayInfo.h>
#include <sso-client/SsoLink.h>

#include <QDate>
#include <QMessageBox>
#include <QPointer>

#include <memory>

namespace {

// Column i shows key i of keys(), so both lists hold 8 entries in the same order.
const AccountTable::Columns &columns()
{
    static const AccountTable::Columns table = {
        {QStringLiteral("编号"), 50},         {QStringLiteral("所属用户"), 60},
        {QStringLiteral("缴费金额"), 60},     {QStringLiteral("服务起始日期"), 100},
        {QStringLiteral("服务截止日期"), 100}, {QStringLiteral("缴费时间"), 100},
        {QStringLiteral("付费功能"), 100},     {QStringLiteral("备注"), 110},
    };
    return table;
}

const QStringList &keys()
{
    // For example, "payfunc" is the seventh key and fills the seventh column.
    static const QStringList list = {"payid",   "usercode", "paymoney", "starttime",
                                     "endtime", "paytime",  "payfunc",  "memo"};
    return list;
}

const QString Prompt = QStringLiteral("提示");

} // namespace

FormHvFee::FormHvFee(QWidget *parent)
    : QWidget(parent)
    , m_ui(new Ui::FormHvFee)
{
    m_ui->setupUi(this);
    resetView();
}

FormHvFee::~FormHvFee()
{
    delete m_ui;
    DebugLine::write(QStringLiteral("KOVUser.FormHvFee Destroyed."));
}

void FormHvFee::setUserHash(QString userHash)
{
    // A non-empty hash starts no query; only the button does that.
    m_userHash = userHash;
    if (m_userHash.isEmpty())
        resetView();
}

void FormHvFee::initTable(int rowCount)
{
    AccountTable::init(m_ui->tableWidgetPayInfo, columns(), rowCount);
}

void FormHvFee::showNoInfo()
{
    AccountTable::showNoInfo(m_ui->tableWidgetPayInfo, columns(), 4, Qt::AlignRight);
}

void FormHvFee::resetView()
{
    showNoInfo();
    m_ui->labelSubmit->clear();
    m_ui->labelSubmit->setStyleSheet(QStringLiteral("QLabel{color:#08a61b;font:12px;font-weight: bold;}"));
    // The default range runs from 30 days before today to today.
    m_ui->dateEditStart->setDate(QDate::currentDate().addDays(-30));
    m_ui->dateEditEnd->setDate(QDate::currentDate());
    m_ui->tabWidget->setCurrentIndex(0);
    m_ui->tabWidget->setStyleSheet(QStringLiteral("font:12px"));
}

void FormHvFee::on_pushButtonQueryPayInfo_clicked()
{
    if (m_userHash.isEmpty()) {
        ServerMessage::critical(this, Prompt, QStringLiteral("您现在还未登录，请登录后再操作！"));
        return;
    }
    m_ui->pushButtonQueryPayInfo->setEnabled(false);
    // The dates are sent as the date edits display them, in their display format.
    const QString start = m_ui->dateEditStart->text();
    const QString end = m_ui->dateEditEnd->text();
    m_ui->labelSubmit->setText(QStringLiteral("正在查询，请稍候..."));

    QPointer<FormHvFee> self(this);
    QString reply;
    {
        sso::SsoLink link;
        reply = link.getHvPayInfo(start, end, m_userHash);
    }
    if (!self)
        return;
    m_ui->labelSubmit->clear();

    // An empty reply is treated as a failed connection.
    if (reply.isEmpty()) {
        ServerMessage::warning(this, Prompt, QStringLiteral("网络连接失败！"));
    } else {
        const auto response = std::make_unique<sso::RespGetHvPayInfo>(reply);
        if (response->getRtnCode() == -1)
            ServerMessage::critical(this, Prompt, QStringLiteral("登录超时，请重新登录！"));
        else if (response->getRtnCode() == 1)
            fillPayTable(response->getRs(), response->getRsCount());
        else
            showNoInfo();
    }
    // The message boxes above may wait, so the form is checked again before the button is
    // re-enabled.
    if (!self)
        return;
    m_ui->pushButtonQueryPayInfo->setEnabled(true);
}

void FormHvFee::fillPayTable(const QMultiMap<QString, QString> &rows, int count)
{
    if (count == 0) {
        showNoInfo();
        return;
    }
    initTable(count);
    m_ui->tableWidgetPayInfo->setEnabled(true);
    for (int column = 0; column < keys().size(); ++column) {
        const QString &key = keys().at(column);
        // Row r takes the r-th value of each key, so a record stays whole only when every key has
        // one value per record. A key with fewer values leaves the rest of its column empty.
        // QMultiMap::values returns the most recently inserted value first.
        const QStringList values = rows.values(key);
        for (int row = 0; row < count && row < values.size(); ++row) {
            const QString &value = values.at(row);
            QString text = value;
            // Payment function "1" gets its own label, and every other value, "" included, gets
            // the other label. The item is also given the raw value.
            if (key == QLatin1String("payfunc"))
                text = value == QLatin1String("1") ? QStringLiteral("帮我选号码") : QStringLiteral("其他");
            m_ui->tableWidgetPayInfo->setItem(row, column, AccountTable::item(text, value));
        }
    }
    // Sorting runs only after all cells are set.
    AccountTable::sortByFirstColumn(m_ui->tableWidgetPayInfo);
}
