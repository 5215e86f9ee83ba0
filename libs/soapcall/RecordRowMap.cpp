#include "RecordRowMap.h"

#include "ReplyText.h"

QMultiMap<QString, QString> RecordRowMap::read(const QVector<ReplyValue::Member> &records,
                                               const QStringList &fields, int *code, QString *memo)
{
    QMultiMap<QString, QString> rows;
    if (!fits(records.size(), fields.size(), code, memo))
        return rows;
    for (const ReplyValue::Member &record : records)
        add(&rows, record.value, fields);
    return rows;
}

QMultiMap<QString, QString> RecordRowMap::read(const QVector<ReplyValue> &records,
                                               const QStringList &fields, int *code, QString *memo)
{
    QMultiMap<QString, QString> rows;
    if (!fits(records.size(), fields.size(), code, memo))
        return rows;
    for (const ReplyValue &record : records)
        add(&rows, record, fields);
    return rows;
}

bool RecordRowMap::fits(int records, int fields, int *code, QString *memo)
{
    if (qint64(records) * fields <= MaxEntries)
        return true;
    ReplyText::setNotValid(code, memo);
    return false;
}

// QMultiMap::insert puts the newest value of a key in front.
void RecordRowMap::add(QMultiMap<QString, QString> *rows, const ReplyValue &record,
                       const QStringList &fields)
{
    for (const QString &field : fields)
        rows->insert(field, record.member(field).toString());
}
