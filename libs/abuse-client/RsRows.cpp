/*
 * Finds the "rs" member among a list reply's top-level members and collects its counted elements.
 * It splits the Key table into member names and row keys and hands all of it to
 * RecordRowMap::read.
 */
#include "RsRows_p.h"

#include <soapcall/RecordRowMap.h>

#include <QStringList>

namespace wool {

QMultiMap<QString, QString> RsRows::read(const QVector<ReplyValue::Member> &replyMembers,
                                         const char *idMember, const QVector<Key> &keys, int *code,
                                         QString *memo)
{
    ReplyValue rs;
    for (const ReplyValue::Member &member : replyMembers) {
        // If several members are named "rs", the last one wins.
        if (member.isNamed(QLatin1String("rs")))
            rs = member.value();
    }
    const QString id = QString::fromLatin1(idMember);
    QVector<ReplyValue> counted;
    // For example, a task id reading 12 keeps the element, while 0 or -3 drops it.
    const auto count = [&](const ReplyValue &element) {
        if (element.member(id).toInt32() > 0)
            counted.append(element);
    };
    // Both loops always run: array elements are taken first, then object member values, each in
    // order.
    for (const ReplyValue &element : rs.elements())
        count(element);
    for (const ReplyValue::Member &member : rs.members())
        count(member.value());

    // Each name made once, shared by all the entries under it.
    QStringList members;
    QStringList rowKeys;
    for (const Key &key : keys) {
        members << QString::fromLatin1(key.member);
        rowKeys << QString::fromLatin1(key.key);
    }
    // The order of members and rowKeys must match, since the two lists pair up by position.
    return RecordRowMap::read(counted, members, rowKeys, code, memo);
}

} // namespace wool
