#include "RecordRowMap.h"

#include "ReplyText.h"
#include "SoapLimits.h"
#include "StopAsked_p.h"

#include <QtGlobal>

#include <climits>

int RecordRowMap::maxRecords(const QStringList &fields)
{
    return int(qMin<qint64>(SoapLimits::replyCap() / smallestRecord(fields), INT_MAX));
}

int RecordRowMap::smallestRecord(const QStringList &fields)
{
    int characters = 2;
    for (const QString &field : fields)
        characters += field.size() + 3;
    return characters;
}

namespace {

// One text of each record under every key, newest in front. Each text goes in front of its
// key's texts through a hint, the key's front so far, which it then becomes: an insertion
// compares two keys instead of searching the map.
template<typename Records, typename RecordOf>
QMultiMap<QString, QString> rowMap(const Records &records, RecordOf recordOf, const QStringList &members,
                                   const QStringList &keys)
{
    // Records between two looks at the thread's stop: a few milliseconds of the map.
    constexpr int RecordsAsked = 4096;
    QMultiMap<QString, QString> rows;
    QVector<QMultiMap<QString, QString>::iterator> fronts;
    int read = 0;
    for (const auto &entry : records) {
        if (read++ % RecordsAsked == 0 && StopAsked::here())
            return {};
        const ReplyValue record = recordOf(entry);
        for (int i = 0; i < keys.size(); ++i) {
            const QString text = record.member(members.at(i)).toString();
            if (i < fronts.size())
                fronts[i] = rows.insert(fronts.at(i), keys.at(i), text);
            else
                fronts.append(rows.insert(keys.at(i), text));
        }
    }
    return rows;
}

} // namespace

QMultiMap<QString, QString> RecordRowMap::read(const QVector<ReplyValue::Member> &records,
                                               const QStringList &fields, int *code, QString *memo)
{
    if (!fits(records.size(), fields, code, memo))
        return {};
    return rowMap(records, [](const ReplyValue::Member &record) { return record.value(); }, fields, fields);
}

QMultiMap<QString, QString> RecordRowMap::read(const ReplyValue &array, const QStringList &fields,
                                               int *code, QString *memo)
{
    if (array.type() != ReplyValue::Type::Array || !fits(array.size(), fields, code, memo))
        return {};
    return rowMap(array.elements(), [](const ReplyValue &record) { return record; }, fields, fields);
}

QMultiMap<QString, QString> RecordRowMap::read(const QVector<ReplyValue> &records, const QStringList &members,
                                               const QStringList &keys, int *code, QString *memo)
{
    if (!fits(records.size(), members, code, memo))
        return {};
    return rowMap(records, [](const ReplyValue &record) { return record; }, members, keys);
}

bool RecordRowMap::fits(int records, const QStringList &fields, int *code, QString *memo)
{
    if (records <= maxRecords(fields))
        return true;
    ReplyText::setNotValid(code, memo);
    return false;
}
