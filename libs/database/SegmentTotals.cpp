/*
 * Counts the rows of each (province, city, area code) triple in the reader's columns 1 to 3, one
 * part of RowsAPart rows at a time, and checks stopped before each part. std::map keeps the keys
 * ordered by their UTF-8 bytes.
 */
#include "SegmentTotals_p.h"

#include "CsvColumnReader_p.h"

#include <map>
#include <tuple>

QList<QVariantList> SegmentTotals::of(const CsvColumnReader &file, const std::function<bool()> &stopped,
                                      bool *wasStopped)
{
    *wasStopped = false;
    std::map<std::tuple<QByteArray, QByteArray, QByteArray>, qlonglong> totals;
    for (int first = 0; first < file.rowCount(); first += RowsAPart) {
        if (stopped && stopped()) {
            *wasStopped = true;
            return {};
        }
        const QList<QVariantList> part = file.columns(first, qMin(RowsAPart, file.rowCount() - first));
        // Column 0 gives only the part's row count. For example, three rows with the same three
        // texts add up to one output row with total 3.
        for (int row = 0; row < part.at(0).size(); ++row)
            ++totals[{part.at(1).at(row).toString().toUtf8(), part.at(2).at(row).toString().toUtf8(),
                      part.at(3).at(row).toString().toUtf8()}];
    }
    // An empty file gives four empty columns, not an empty list.
    QList<QVariantList> columns{{}, {}, {}, {}};
    for (const auto &[key, total] : totals) {
        columns[0].append(QString::fromUtf8(std::get<0>(key)));
        columns[1].append(QString::fromUtf8(std::get<1>(key)));
        columns[2].append(QString::fromUtf8(std::get<2>(key)));
        columns[3].append(total);
    }
    return columns;
}
