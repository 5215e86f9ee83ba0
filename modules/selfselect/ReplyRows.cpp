/*
 * Turns a list reply into its records when the return code is 1, otherwise logs the memo and
 * returns none; also turns day counts into period texts.
 */
#include "ReplyRows_p.h"

#include <base/DebugLine.h>
#include <soapcall/ListReply.h>

QMultiMap<QString, QString> ReplyRows::of(const ListReply &reply, const char *name)
{
    if (reply.getRtnCode() == 1)
        return reply.getRs();
    DebugLine::write(QStringLiteral("%1 \"%2\"").arg(QLatin1String(name), reply.getRtnMemo()));
    return {};
}

QString ReplyRows::periodText(const QString &value)
{
    // Text that is not a number reads as 0, so it becomes "0天内".
    const int days = value.toInt();
    if (days < 30)
        return QStringLiteral("%1天内").arg(days);
    switch (days) {
    case 30:
        return QStringLiteral("1月内");
    case 90:
        return QStringLiteral("3月内");
    case 180:
        return QStringLiteral("半年内");
    default:
        return QString::number(days);
    }
}
