#include "ReplyParams.h"

QMap<QString, QString> ReplyParams::pick(const QVector<ReplyValue::Member> &members,
                                         const QStringList &names)
{
    QMap<QString, QString> params;
    for (const ReplyValue::Member &member : members) {
        if (names.contains(member.name))
            params.insert(member.name, member.value.toString());
    }
    return params;
}
