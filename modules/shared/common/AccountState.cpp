/*
 * Turns an account map into a tab's usable or blocking state, picks which login key the service
 * calls carry, and turns each blocking state into its refusal text.
 */
#include "AccountState.h"

#include "ServerMessage.h"

#include <page/Account.h>

AccountState::State AccountState::fromMap(const QMap<QString, QString> &info, bool signOnKey)
{
    const Account account = Account::fromMap(info);
    if (!account.isSignedOn())
        return NotSignedOn;
    // A signed-on account with the chosen key is usable whether or not it has a provider user
    // code.
    if (!loginKey(info, signOnKey).isEmpty())
        return Usable;
    // Without the key, a provider user code means the service was opened but cannot be reached
    // now.
    return account.userCode().isEmpty() ? NotOpened : Unreachable;
}

QString AccountState::loginKey(const QMap<QString, QString> &info, bool signOnKey)
{
    return Account::fromMap(info).loginKey(signOnKey ? Account::Login::SignOn : Account::Login::Provider);
}

QString AccountState::refusal(int state)
{
    switch (state) {
    case NotSignedOn:
        return QStringLiteral("您现在还没有登录系统，请登录后再操作！");
    case NotOpened:
        return QStringLiteral("此项服务尚未开通，请开通后再操作！");
    case Unreachable:
        return QStringLiteral("此项服务暂时无法连接，请稍候重试！");
    default:
        return QString();
    }
}

bool AccountState::admit(int state, QWidget *parent)
{
    const QString text = refusal(state);
    // Usable and any unknown state have no refusal text, so they pass.
    if (text.isEmpty())
        return true;
    ServerMessage::critical(parent, QStringLiteral("提示"), text, QMessageBox::Ok);
    return false;
}
