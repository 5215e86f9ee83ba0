#pragma once

#include "ReplyValue.h"

#include <QMultiMap>
#include <QString>
#include <QStringList>
#include <QVector>

// Reads a reply's list of records into the row map in which the reply classes hand lists
// over: every record adds one text under every field name ("" for a field it lacks), newest
// in front, so row 0 of the map is the last record of the reply. A list of more records than
// maxRecords() gets no rows, and the reply the "not valid" outcome (ReplyText::setNotValid).
// A thread asked to stop (QThread::requestInterruption, looked at every 4,096 records) gets
// no rows either.
class RecordRowMap
{
public:
    // The most records a list of these fields can hold. A reply's text is at most the reply
    // cap long (SoapLimits::replyCap(), a character at least a byte), and a record that carries
    // every field takes at least smallestRecord(fields) characters of it; a list of more
    // records holds records that lack fields. Such a list is refused: its row map would keep
    // every field of every record all the same, 48 bytes an entry (bench_soapcall_ReplyReaders),
    // so that a 64 MiB reply of empty records became gigabytes. Within the bound a list of
    // empty records costs at most 48 bytes × fields × cap / smallest record (for the lists of
    // the services 4.7 times the cap at most: 313 MB at 64 MiB).
    static int maxRecords(const QStringList &fields);
    // The characters of the shortest record that carries every field: each an unquoted name,
    // a colon and a value of one character, commas between them and after the record, braces
    // around it.
    static int smallestRecord(const QStringList &fields);

    // Records as the members of the reply object (every member other than the reply's own).
    // code and memo: the reply's outcome, "not valid" when the list holds too many records.
    static QMultiMap<QString, QString> read(const QVector<ReplyValue::Member> &records,
                                            const QStringList &fields, int *code, QString *memo);
    // Records as the elements of an array; none when it is no array.
    static QMultiMap<QString, QString> read(const ReplyValue &array, const QStringList &fields,
                                            int *code, QString *memo);
    // Records that a reader chose itself: each one's member of each name in members goes under
    // the key at the same place in keys. More than maxRecords(members) are refused.
    static QMultiMap<QString, QString> read(const QVector<ReplyValue> &records, const QStringList &members,
                                            const QStringList &keys, int *code, QString *memo);

private:
    // Whether a list of that many records of these fields is within maxRecords(); when not,
    // code and memo take the "not valid" outcome.
    static bool fits(int records, const QStringList &fields, int *code, QString *memo);
};
