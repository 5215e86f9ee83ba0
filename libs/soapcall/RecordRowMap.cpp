#include "RecordRowMap.h"

QMultiMap<QString, QString> RecordRowMap::read(const QVector<ReplyValue::Member> &records,
                                               const QStringList &fields)
{
    QMultiMap<QString, QString> rows;
    for (const ReplyValue::Member &record : records)
        add(&rows, record.value, fields);
    return rows;
}

QMultiMap<QString, QString> RecordRowMap::read(const QVector<ReplyValue> &records,
                                               const QStringList &fields)
{
    QMultiMap<QString, QString> rows;
    for (const ReplyValue &record : records)
        add(&rows, record, fields);
    return rows;
}

// QMultiMap::insert puts the newest value of a key in front.
void RecordRowMap::add(QMultiMap<QString, QString> *rows, const ReplyValue &record,
                       const QStringList &fields)
{
    for (const QString &field : fields)
        rows->insert(field, record.member(field).toString());
}
