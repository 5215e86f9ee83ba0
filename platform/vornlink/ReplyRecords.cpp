/*
 * Turns a reply's member list into string maps taken from its member named "rs". rowMap gathers
 * the chosen fields of each of its elements, and nameMap gathers its named members.
 */
#include "ReplyRecords.h"

QMultiMap<QString, QString> ReplyRecords::rowMap(const QVector<ReplyValue::Member> &members,
                                                 const QStringList &fields)
{
    QMultiMap<QString, QString> rows;
    for (const ReplyValue &record : rs(members).elements()) {
        // QMultiMap::insert puts the newest value of a key in front.
        for (const QString &field : fields)
            rows.insert(field, record.member(field).toString());
    }
    return rows;
}

QMap<QString, QString> ReplyRecords::nameMap(const QVector<ReplyValue::Member> &members)
{
    QMap<QString, QString> params;
    // A name repeated under "rs" keeps only its last value, because QMap::insert replaces an
    // existing key.
    for (const ReplyValue::Member &param : rs(members).members())
        params.insert(param.name, param.value.toString());
    return params;
}

ReplyValue ReplyRecords::rs(const QVector<ReplyValue::Member> &members)
{
    for (const ReplyValue::Member &member : members) {
        // Only the first member named "rs" counts, and any later one is ignored.
        if (member.name == QLatin1String("rs"))
            return member.value;
    }
    // With no "rs" member, both maps are built from a default ReplyValue.
    return ReplyValue();
}
