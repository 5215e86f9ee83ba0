/*
 * Lists the signed-on user's services and lets the user open them. setUserHash with a hash calls
 * refreshServices, which fetches the list through SsoLink and rebuilds the table. Each row gets a
 * button whose click asks for confirmation, finds its row again, and acts on the raw service code:
 * it pays for service "3" and refreshes, or opens the bind dialog for "1" and "2". Once a provider
 * service is open, its account is fetched and emitted as a map on the Tessaly or Dunmere signal.
 * Each waiting call is followed by a check that the form still exists.
 */
#include "FormSrvInfo.h"
#include "ui_FormSrvInfo.h"

#include "AccountTable.h"
#include "DialogBindSystem.h"

#include <base/DebugLine.h>
#include <page/Account.h>
#include <shared/common/ModalDialog.h>
#include <shared/common/RowButtons.h>
#include <shared/common/ServerMessage.h>
#include <sso-client/RespGetSysAccount.h>
#include <sso-client/RespGetUserSSO.h>
#include <sso-client/RespHvUserPay.h>
#include <sso-client/SsoLink.h>

#include <QDebug>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include <memory>

namespace {

// Seven columns against six keys: column i shows key i, and the last column, with no key, holds
// the row buttons.
const AccountTable::Columns &columns()
{
    static const AccountTable::Columns table = {
        {QStringLiteral("服务名称"), 100}, {QStringLiteral("账户余额"), 110},
        {QStringLiteral("账户赠送余额"), 110}, {QStringLiteral("有效期自"), 110},
        {QStringLiteral("有效期至"), 80},  {QStringLiteral("当前状态"), 80},
        {QStringLiteral("操作"), 90},
    };
    return table;
}

const QStringList &keys()
{
    static const QStringList list = {"sysCode", "userMoney", "userGiftMoney", "starttime",
                                     "endtime", "status"};
    return list;
}

// Index 5 holds "status" and index 6 is the key-less button column; both must follow keys() if it
// changes.
constexpr int StatusColumn = 5;
constexpr int ButtonColumn = 6;
const QString Prompt = QStringLiteral("提示");

// Turns a raw value into display text. sysCode "2" gives the Dunmere label and "7" the other
// label; status "1" gives the normal label, while "" or "5" gives the not-opened label. Other keys
// show their value unchanged.
QString shown(const QString &key, const QString &value)
{
    if (key == QLatin1String("sysCode")) {
        if (value == QLatin1String("1"))
            return QStringLiteral("Tessaly空号检测");
        if (value == QLatin1String("2"))
            return QStringLiteral("Dunmere空号检测");
        if (value == QLatin1String("3"))
            return QStringLiteral("帮我选号码");
        return QStringLiteral("其他");
    }
    if (key == QLatin1String("status")) {
        if (value == QLatin1String("0"))
            return QStringLiteral("禁用");
        if (value == QLatin1String("1"))
            return QStringLiteral("正常");
        return QStringLiteral("未开通");
    }
    return value;
}

} // namespace

FormSrvInfo::FormSrvInfo(QWidget *parent)
    : QWidget(parent)
    , m_ui(new Ui::FormSrvInfo)
{
    m_ui->setupUi(this);
    resetView();
}

FormSrvInfo::~FormSrvInfo()
{
    delete m_ui;
    DebugLine::write(QStringLiteral("KOVUser.FormSrvInfo Destroyed."));
}

void FormSrvInfo::setUserHash(QString userHash)
{
    m_userHash = userHash;
    // Unlike the payment form, a hash loads the list at once.
    if (m_userHash.isEmpty())
        resetView();
    else
        refreshServices();
}

void FormSrvInfo::initTable(int rowCount)
{
    AccountTable::init(m_ui->tableWidgetSrvInfo, columns(), rowCount);
}

void FormSrvInfo::showNoInfo()
{
    AccountTable::showNoInfo(m_ui->tableWidgetSrvInfo, columns(), 3, Qt::AlignLeft);
}

void FormSrvInfo::resetView()
{
    showNoInfo();
    m_ui->tabWidget->setCurrentIndex(0);
    m_ui->tabWidget->setStyleSheet(QStringLiteral("font:12px"));
}

void FormSrvInfo::refreshServices()
{
    QPointer<FormSrvInfo> self(this);
    QString reply;
    {
        sso::SsoLink link;
        reply = link.getUserSSO(m_userHash);
    }
    if (!self)
        return;
    // An empty reply means no connection, and the table keeps what it showed.
    if (reply.isEmpty()) {
        ServerMessage::warning(this, Prompt, QStringLiteral("网络连接失败！"));
        return;
    }
    const auto response = std::make_unique<sso::RespGetUserSSO>(reply);
    if (response->getRtnCode() == 1)
        fillServiceTable(response->getRs(), response->getRsCount());
    else if (response->getRtnCode() == -1)
        ServerMessage::critical(this, Prompt, QStringLiteral("登录超时，请重新登录！"));
    else
        ServerMessage::critical(this, Prompt, QStringLiteral("数据获取失败！"));
}

void FormSrvInfo::fillServiceTable(const QMultiMap<QString, QString> &rows, int count)
{
    if (count == 0) {
        showNoInfo();
        return;
    }
    QTableWidget *table = m_ui->tableWidgetSrvInfo;
    initTable(count);
    table->setEnabled(true);
    for (int column = 0; column < keys().size(); ++column) {
        const QString &key = keys().at(column);
        // Row r pairs the r-th value of each key; a key with fewer values leaves its later cells
        // empty.
        const QStringList values = rows.values(key);
        for (int row = 0; row < count && row < values.size(); ++row)
            table->setItem(row, column, AccountTable::item(shown(key, values.at(row)), values.at(row)));
    }
    for (int row = 0; row < count; ++row) {
        // One button per row, all sharing one slot that finds its row from the sender.
        auto *button = new QPushButton(QString());
        RowButtons::place(table, row, ButtonColumn, button);
        connect(button, &QPushButton::clicked, this, &FormSrvInfo::onRowPushButtonClick);
        const QTableWidgetItem *status = table->item(row, StatusColumn);
        // Reads Qt::UserRole, where the status is the raw code such as "1", not its label. Only
        // "1" counts as already open, and that row's button is disabled.
        if (status && status->data(Qt::UserRole).toString() == QLatin1String("1")) {
            button->setText(QStringLiteral("服务已开通"));
            button->setEnabled(false);
        } else {
            button->setText(QStringLiteral("立即开通"));
        }
    }
    // Cell widgets follow their rows when the table sorts.
    AccountTable::sortByFirstColumn(table);
}

void FormSrvInfo::onRowPushButtonClick()
{
    // The button goes with its row when the list is redrawn under the question.
    const QPointer<QPushButton> button = qobject_cast<QPushButton *>(sender());
    const QPointer<FormSrvInfo> self(this);
    if (ServerMessage::question(nullptr, QStringLiteral("确认"), QStringLiteral("是否继续该操作？"),
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        != QMessageBox::Yes)
        return;
    if (!self || !button)
        return;
    // The row that holds the button now, whatever sorting did since it was made.
    QTableWidget *table = m_ui->tableWidgetSrvInfo;
    // Searches every row for the button, because a row index taken when the button was made would
    // be wrong after sorting.
    int row = -1;
    for (int i = 0; i < table->rowCount() && row < 0; ++i) {
        if (table->cellWidget(i, ButtonColumn) == button)
            row = i;
    }
    // The button is no longer in the table, so there is nothing to act on.
    if (row < 0)
        return;
    qDebug() << table->model()->index(row, ButtonColumn);
    const QTableWidgetItem *service = table->item(row, 0);
    // A row without a service item gives an empty code, which matches neither branch below.
    const QString sysCode = service ? service->data(Qt::UserRole).toString() : QString();

    if (sysCode == QLatin1String("3")) {
        QString reply;
        {
            sso::SsoLink link;
            // Only a return code of 1 refreshes the list; either way the service's memo is shown.
            reply = link.hvUserPay(QStringLiteral("1"), m_userHash);
        }
        if (!self)
            return;
        const sso::RespHvUserPay response(reply);
        if (response.getRtnCode() == 1) {
            // The refresh rebuilds the rows and their buttons, so the form is checked again before
            // the memo is shown.
            refreshServices();
            if (!self)
                return;
            ServerMessage::information(this, Prompt, response.getRtnMemo());
        } else {
            ServerMessage::critical(this, Prompt, response.getRtnMemo());
        }
    } else if (sysCode == QLatin1String("1") || sysCode == QLatin1String("2")) {
        // Any code other than "1", "2" or "3" does nothing.
        openProviderService(sysCode);
    }
}

void FormSrvInfo::openProviderService(const QString &sysCode)
{
    QPointer<FormSrvInfo> self(this);
    {
        // The dialog's wrapper ends with this block, before the refresh below.
        ModalDialog<DialogBindSystem> dialog(new DialogBindSystem(this));
        dialog->setSysRegInfo(sysCode, m_userHash);
        dialog.exec();
        // Nothing follows unless the bind dialog reports the service as open.
        if (!self || !dialog->serviceIsOpen())
            return;
    }
    refreshServices();
    if (!self)
        return;
    QString reply;
    {
        sso::SsoLink link;
        reply = link.getSysAccount(sysCode, m_userHash);
    }
    if (!self)
        return;
    const sso::RespGetSysAccount response(reply);
    // Any other return code ends quietly, with no account emitted.
    if (response.getRtnCode() != 1)
        return;
    Account account;
    account.setUserCode(response.getUserCode());
    account.setPassword(response.getUserPwd());
    // Code "1" goes to the Tessaly signal. Any other code goes to the Dunmere one, and from the
    // row click that can only be "2".
    if (sysCode == QLatin1String("1"))
        emit updateTessalyAccount(account.toMap());
    else
        emit updateDunmereAccount(account.toMap());
}
