/*
 * Finds the reply's "rs" member and reads it, either as rows per field through RecordRowMap or as
 * a name-to-text map of its members.
 */
#include "ReplyRecords_p.h"

#include <soapcall/RecordRowMap.h>

QMultiMap<QString, QString> ReplyRecords::rowMap(const QVector<ReplyValue::Member> &members,
                                                 const QStringList &fields, int *code, QString *memo)
{
    return RecordRowMap::read(rs(members), fields, code, memo);
}

QMap<QString, QString> ReplyRecords::nameMap(const QVector<ReplyValue::Member> &members)
{
    QMap<QString, QString> params;
    for (const ReplyValue::Member &param : rs(members).members())
        params.insert(param.name(), param.value().toString());
    return params;
}

ReplyValue ReplyRecords::rs(const QVector<ReplyValue::Member> &members)
{
    for (const ReplyValue::Member &member : members) {
        // The first member named "rs" wins; any later one is ignored.
        if (member.isNamed(QLatin1String("rs")))
            return member.value();
    }
    // No "rs" gives a default value, which both readers treat as no array and no object.
    return ReplyValue();
}
