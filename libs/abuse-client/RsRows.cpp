#include "RsRows_p.h"

namespace wool {

QMultiMap<QString, QString> RsRows::read(const QVector<ReplyValue::Member> &replyMembers,
                                         const char *idMember, const QVector<Key> &keys)
{
    ReplyValue rs;
    for (const ReplyValue::Member &member : replyMembers) {
        if (member.name == QLatin1String("rs"))
            rs = member.value;
    }
    QVector<ReplyValue> elements = rs.elements();
    for (const ReplyValue::Member &member : rs.members())
        elements.append(member.value);

    const QString id = QString::fromLatin1(idMember);
    QMultiMap<QString, QString> rows;
    for (const ReplyValue &element : elements) {
        if (element.member(id).toInt32() <= 0)
            continue;
        for (const Key &key : keys)
            rows.insert(QString::fromLatin1(key.key), element.member(QString::fromLatin1(key.member)).toString());
    }
    return rows;
}

} // namespace wool
