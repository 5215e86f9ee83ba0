#pragma once

#include <QList>
#include <QVariant>

#include <functional>

class CsvColumnReader;

// The segments of a file of the segment table counted by province, city and area code, as the
// columns of the city table, in the order of "group by" (of the texts' bytes): counted before
// the installation, where one statement counting the new table would hold the database for a
// good part of a second. Touches no database.
class SegmentTotals
{
public:
    // Rows counted between two questions to stopped: a few milliseconds of the count.
    static constexpr int RowsAPart = 4096;

    // The four columns of the file's totals. stopped, when given, is asked before each part of
    // RowsAPart rows: a true answer ends the count, and *wasStopped is set and no total given.
    static QList<QVariantList> of(const CsvColumnReader &file, const std::function<bool()> &stopped,
                                  bool *wasStopped);
};
