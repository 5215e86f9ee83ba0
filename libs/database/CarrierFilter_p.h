#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

// The condition that keeps the segments of one carrier in a statement on the segment table.
//
// The prefix lists come from the server's data configuration as the inside of an SQL value
// list ("'134','135'"). Only items that are exactly a quoted three-digit literal count, and
// they are bound, never pasted, so a stored list cannot change what a statement does; an
// unquoted number never matched a segment's text prefix anyway. Segments beginning with 1349
// count as China Telecom, never as China Mobile.
class CarrierFilter
{
public:
    // Reads the three lists (KOVDataBase::getCMCC(), getCUTC(), getCTCC()) and builds the
    // condition for carrier "CMCC", "CUTC" or "CTCC" (compared exactly) on column ("seg",
    // "a.seg"); any other code gives otherwise.
    CarrierFilter(const QString &carrier, const QString &column, const QString &otherwise);

    // Text to append to a where clause (" and ..."), with "?" for each prefix.
    QString sql() const { return m_sql; }
    // The values of sql()'s placeholders, in order.
    QVariantList values() const { return m_values; }

    // The three-digit prefixes of a stored list, in list order.
    static QStringList prefixes(const QString &list);

private:
    QString m_sql;
    QVariantList m_values;
};
