/*
 * Deletes the rows of a table that meet a condition, one rowid stretch per step of
 * DbOperation::writeSteps, then everything past the last stretch in a final step. The three
 * statements are prepared on first use and kept for every part. next carries the first rowid not
 * yet covered from step to step, and partNext saves it when a part begins.
 */
#include "StretchedDelete_p.h"

#include "DbOperation_p.h"

#include <QSqlQuery>

#include <limits>
#include <optional>

bool StretchedDelete::run(const QString &table, const QString &condition, const QVariantList &values)
{
    // The parentheses keep an "or" in condition inside the rowid bounds.
    const QString within = condition.isEmpty() ? QString() : QLatin1String(" and (") + condition + QLatin1Char(')');
    const QString stretchEnd = QLatin1String("select rowid from ") + table
                               + QStringLiteral(" not indexed where rowid >= ? order by rowid limit 1 offset %1")
                                     .arg(DbOperation::WriteStepItems - 1);
    const QString removeStretch = QLatin1String("delete from ") + table + QLatin1String(" where rowid >= ? and rowid <= ?") + within;
    const QString removeRest = QLatin1String("delete from ") + table + QLatin1String(" where rowid >= ?") + within;
    // Prepared once for every part: a part that holds the database allocates nothing another prepared.
    std::optional<QSqlQuery> end, stretch, rest;
    const auto run = [](DbOperation &op, std::optional<QSqlQuery> &statement, const QString &sql, const QVariantList &bound) {
        if (!statement)
            statement = op.prepare(sql);
        return DbOperation::exec(*statement, bound);
    };
    // Starting from the smallest qint64 takes in every rowid, negative ones included.
    qint64 next = std::numeric_limits<qint64>::min();
    qint64 partNext = next;
    bool failed = false;
    const bool written = DbOperation::writeSteps(table, [&](DbOperation &op) {
        if (!run(op, end, stretchEnd, {next})) {
            failed = true;
            return false;
        }
        const bool within = end->next();
        const qint64 last = within ? end->value(0).toLongLong() : 0;
        end->finish();
        // With no WriteStepItems-th row left, or one at the largest rowid (where last + 1 would
        // overflow), the rest goes at once and returning false ends the steps.
        if (within && last < std::numeric_limits<qint64>::max()) {
            failed = !run(op, stretch, removeStretch, QVariantList{next, last} + values);
            next = last + 1;
            return !failed;
        }
        failed = !run(op, rest, removeRest, QVariantList{next} + values);
        return false;
    }, {}, [&](bool again) {
        // A part written again starts at its first stretch.
        if (again) {
            next = partNext;
            failed = false;
        } else {
            partNext = next;
        }
    });
    return written && !failed;
}
