#pragma once

#include "ReplyValue.h"

#include <QMultiMap>
#include <QString>
#include <QStringList>
#include <QVector>

// Reads a reply's list of records into the row map in which the reply classes hand lists
// over: every record adds one text under every field name ("" for a field it lacks), newest
// in front, so row 0 of the map is the last record of the reply. A list whose map would pass
// MaxEntries gets no rows, and the reply the "not valid" outcome (ReplyText::setNotValid).
class RecordRowMap
{
public:
    // Entries of one list's row map: records times fields, whatever a record holds (any member
    // of a reply object counts as a record, even a number). What limits them is their memory:
    // an entry keeps 48 bytes, and 48 more for the text of a number it holds
    // (bench_soapcall_ReplyReaders measures them), so 1,000,000 entries cost at most 96 MB;
    // without a limit the records of a 64 MiB reply became gigabytes. A list of 5,000 finished
    // batches of 17 fields has 85,000.
    static constexpr int MaxEntries = 1000000;

    // Records as the members of the reply object (every member other than the reply's own).
    // code and memo: the reply's outcome, "not valid" when the map would not fit.
    static QMultiMap<QString, QString> read(const QVector<ReplyValue::Member> &records,
                                            const QStringList &fields, int *code, QString *memo);
    // Records as the elements of an array.
    static QMultiMap<QString, QString> read(const QVector<ReplyValue> &records,
                                            const QStringList &fields, int *code, QString *memo);

    // Whether a map of records times fields entries fits; when not, code and memo take the
    // "not valid" outcome. For the readers that choose their records themselves.
    static bool fits(int records, int fields, int *code, QString *memo);

private:
    static void add(QMultiMap<QString, QString> *rows, const ReplyValue &record,
                    const QStringList &fields);
};
