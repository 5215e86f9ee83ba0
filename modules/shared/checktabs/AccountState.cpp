/*
 * Classifies an account map into a check tab's state and shows the state's refusal text when it
 * has one; admit() passes only the states that have no refusal text.
 */
#include "AccountState.h"

#include "TaskTable.h"

namespace checktabs {

AccountState::State AccountState::fromMap(const QMap<QString, QString> &info, const QString &loginKey)
{
    // Checked first: without ssohash the map is NotSignedOn even if it holds a login key.
    if (info.value(QStringLiteral("ssohash")).isEmpty())
        return NotSignedOn;
    if (!info.value(loginKey).isEmpty())
        return Usable;
    return info.value(QStringLiteral("usercode")).isEmpty() ? NotOpened : Unreachable;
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
    if (text.isEmpty())
        return true;
    TaskTable::refuse(parent, text);
    return false;
}

} // namespace checktabs
