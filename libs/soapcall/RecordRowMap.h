#pragma once

#include "ReplyValue.h"

#include <QMultiMap>
#include <QString>
#include <QStringList>
#include <QVector>

// Reads a reply's list of records into the row map in which the reply classes hand lists
// over: every record adds one text under every field name ("" for a field it lacks), newest
// in front, so row 0 of the map is the last record of the reply.
class RecordRowMap
{
public:
    // Records as the members of the reply object (every member other than the reply's own).
    static QMultiMap<QString, QString> read(const QVector<ReplyValue::Member> &records,
                                            const QStringList &fields);
    // Records as the elements of an array.
    static QMultiMap<QString, QString> read(const QVector<ReplyValue> &records,
                                            const QStringList &fields);

private:
    static void add(QMultiMap<QString, QString> *rows, const ReplyValue &record,
                    const QStringList &fields);
};
