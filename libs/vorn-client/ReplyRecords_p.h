#pragma once

#include <soapcall/ReplyValue.h>

#include <QMap>
#include <QMultiMap>
#include <QString>
#include <QStringList>
#include <QVector>

// What the workbench service's replies carry under "rs": a list as an array of records, or
// the service's parameters as one object. Both read the members that ReplyText::read() left.
class ReplyRecords
{
public:
    // The row map of RecordRowMap: one text per record under every field ("" for a field it
    // lacks), the last record first. No rows when "rs" is no array; none either, and code and
    // memo the "not valid" outcome, when it holds more records than RecordRowMap::maxRecords().
    static QMultiMap<QString, QString> rowMap(const QVector<ReplyValue::Member> &members,
                                              const QStringList &fields, int *code, QString *memo);
    // The members of the "rs" object, name -> text; empty when "rs" is no object.
    static QMap<QString, QString> nameMap(const QVector<ReplyValue::Member> &members);

private:
    static ReplyValue rs(const QVector<ReplyValue::Member> &members);
};
