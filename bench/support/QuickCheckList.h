/*
 * Builds a reply of count records as a map from field name to values, with twelve fields each;
 * under every key, the n-th value belongs to record Ln, and a count of zero or less gives an empty
 * map.
 */
#pragma once

#include <QMultiMap>
#include <QString>

namespace QuickCheckList {

// The quick-check service's list of count records as its reply gives them, every field named,
// finished and downloaded in turn.
inline QMultiMap<QString, QString> reply(qint64 count)
{
    QMultiMap<QString, QString> rows;
    // Counting down matters because QMultiMap puts the newest insert first among equal keys, so
    // each key's values come out as L0, L1 and so on; count 3 gives L0, L1, L2.
    for (qint64 i = count - 1; i >= 0; --i) {
        const QString id = QStringLiteral("L%1").arg(i);
        rows.insert(QStringLiteral("uqrycode"), QStringLiteral("Q") + id);
        rows.insert(QStringLiteral("detail"), QStringLiteral("文件：%1.txt\r\n号码：1000").arg(id));
        rows.insert(QStringLiteral("hmzs"), QStringLiteral("1000"));
        rows.insert(QStringLiteral("ltf_tj"), QStringLiteral("实号|未知|实号:300个"));
        rows.insert(QStringLiteral("ltf_list"), QStringLiteral("1000,700,300"));
        rows.insert(QStringLiteral("forecast_tj"), QStringLiteral("空号:100|停机:50|关机:50|实号:800|x"));
        rows.insert(QStringLiteral("forecast_list"), QStringLiteral("100,50,50,800"));
        rows.insert(QStringLiteral("inserttime"), QStringLiteral("2026-12-12 10:00:00"));
        rows.insert(QStringLiteral("finishtime"), QStringLiteral("2026-12-12 10:01:05"));
        // Odd records get "2" and even ones "3", alternating row by row.
        rows.insert(QStringLiteral("dealstatus"), i % 2 ? QStringLiteral("2") : QStringLiteral("3"));
        rows.insert(QStringLiteral("ltfid"), id);
        rows.insert(QStringLiteral("memo"), QStringLiteral("备注") + id);
    }
    return rows;
}

} // namespace QuickCheckList
