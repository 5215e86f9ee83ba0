#include "TaskListMerge_p.h"

#include "DbOperation_p.h"
#include "ReadInParts_p.h"
#include "RowMapReader.h"
#include "StretchedDelete_p.h"

#include <base/DebugLine.h>

#include <QHash>
#include <QSet>
#include <QSqlQuery>

#include <optional>

// One step of a merge: a stored key the list lacks goes, a listed row is written (and its
// upload-queue row goes), or a repeated key is refused.
struct TaskListMerge::Item
{
    enum Kind { Gone, Listed, Refused };
    Kind kind;
    QString key;
    int row = -1;        // Listed: the list's row
    bool stored = false; // Listed: the key was stored when the merge read the table
    bool queued = false; // Listed: its upload-queue row goes
};

namespace {

QString placeholder(int index)
{
    return QStringLiteral("?%1").arg(index);
}

QString where(const QString &condition)
{
    return condition.isEmpty() ? QString() : QLatin1String(" where ") + condition;
}

} // namespace

TaskListMerge::TaskListMerge(const Table &table)
    : m_table(table)
{
    // Placeholders by number, so that the update binds each value once for its SET and its
    // comparison: the columns, then the owners, then the key.
    const int columnCount = table.columns.size();
    QStringList names, values, sets, differs, keyed;
    for (int i = 0; i < columnCount; ++i) {
        const QString &name = table.columns.at(i).name;
        names << name;
        values << placeholder(i + 1);
        sets << name + QLatin1String(" = ") + values.last();
        differs << name + QLatin1String(" is not ") + values.last();
    }
    for (int i = 0; i < table.owners.size(); ++i) {
        const Owner &owner = table.owners.at(i);
        names << owner.name;
        values << placeholder(columnCount + i + 1);
        if (owner.keyed) {
            keyed << owner.name + QLatin1String(" = ") + values.last();
        } else {
            sets << owner.name + QLatin1String(" = ") + values.last();
            differs << owner.name + QLatin1String(" is not ") + values.last();
        }
    }
    for (const QString &column : table.cleared) {
        if (table.clearedWhen.isEmpty()) {
            sets << column + QLatin1String(" = null");
            differs << column + QLatin1String(" is not null");
        } else {
            // The stored row's values: SET reads the row as it was before the update.
            sets << QStringLiteral("%1 = case when (%2) then null else %1 end").arg(column, table.clearedWhen);
            differs << QStringLiteral("((%2) and %1 is not null)").arg(column, table.clearedWhen);
        }
    }
    const QString key = placeholder(columnCount + table.owners.size() + 1);
    keyed << table.key + QLatin1String(" = ") + key;
    QString condition = keyed.join(QLatin1String(" and "));
    if (!table.rewritten.isEmpty())
        condition += QLatin1String(" and (") + table.rewritten + QLatin1Char(')');
    m_update = QLatin1String("update ") + table.name + QLatin1String(" set ") + sets.join(QLatin1String(", "))
               + QLatin1String(" where ") + condition + QLatin1String(" and (") + differs.join(QLatin1String(" or "))
               + QLatin1Char(')');
    // No REPLACE: the rows it removes reach no update hook, and reads in parts would keep them.
    m_insert = QLatin1String("insert or ignore into ") + table.name + QLatin1String(" (") + table.key
               + QLatin1String(", ") + names.join(QLatin1String(", ")) + QLatin1String(") values (") + key
               + QLatin1String(", ") + values.join(QLatin1String(", ")) + QLatin1Char(')');
}

bool TaskListMerge::storedKeys(bool withGoing, QHash<QString, bool> &keys, QStringList &order) const
{
    const bool going = withGoing && !m_table.unlistedGo.isEmpty();
    QString select = QLatin1String("select ") + m_table.key;
    if (going)
        select += QLatin1String(", (") + m_table.unlistedGo + QLatin1Char(')');
    select += QLatin1String(" from ") + m_table.name + where(m_table.stored);
    // Read without a row map: a heavy user's keys, a part at a time.
    ReadInParts stored(select, going ? QStringList{QStringLiteral("key"), QStringLiteral("goes")} : QStringList{QStringLiteral("key")},
                       m_table.storedValues);
    if (!stored.read())
        return false;
    stored.forEachRow([&](qint64, const QString *row) {
        keys.insert(row[0], going && row[1] == QLatin1String("1"));
        order << row[0];
    });
    return true;
}

QString TaskListMerge::removal(const QString &andCondition) const
{
    const QString stored = m_table.stored.isEmpty() ? QString() : QLatin1Char('(') + m_table.stored + QLatin1String(") and ");
    return QLatin1String("delete from ") + m_table.name + QLatin1String(" where ") + stored + m_table.key
           + QLatin1String(" = ?") + andCondition;
}

QSet<QString> TaskListMerge::queuedUploads() const
{
    ReadInParts queued(QLatin1String("select SERVER_FID from user.FILE_UPLOAD") + where(m_table.uploadsOf),
                       {QStringLiteral("id")}, m_table.uploadValues);
    QSet<QString> ids;
    if (queued.read())
        queued.forEachRow([&](qint64, const QString *row) { ids.insert(row[0]); });
    return ids;
}

// The statements of a merge, each prepared when first needed and kept for its later parts: a
// part that holds the database prepares nothing another part prepared (a prepare allocates,
// and may wait for the allocator to gather what the sync's thread freed).
class TaskListMerge::Statements
{
public:
    // Runs sql with values in op; rows changed, or -1 when it failed.
    static int run(DbOperation &op, std::optional<QSqlQuery> &statement, const QString &sql, const QVariantList &values)
    {
        if (!statement)
            statement = op.prepare(sql);
        if (!DbOperation::exec(*statement, values))
            return -1;
        return statement->numRowsAffected();
    }

    std::optional<QSqlQuery> update, insert, remove, unqueue;
};

bool TaskListMerge::merge(const QMultiMap<QString, QString> &rows) const
{
    // The stored keys are read for the write that follows: lists read in the background wait
    // for both.
    const DbLock::WritingInParts storing;
    // Every column the merge binds, read out of the map before the lock is taken (a heavy
    // user's map holds millions of values): row i is element i of values(key).
    const int rowCount = RowMapReader::rowCount(rows);
    const QStringList keys = rows.values(m_table.listKey);
    QVector<QStringList> columns;
    for (const Column &column : m_table.columns)
        columns << rows.values(column.key);
    const auto value = [](const QStringList &column, int row) {
        return row < column.size() ? column.at(row) : QString();
    };
    // Without the stored keys the listed rows are still written; the gone ones wait.
    QHash<QString, bool> stored;
    QStringList storedOrder;
    const bool read = storedKeys(true, stored, storedOrder);
    const QSet<QString> queued = m_table.dropsUploads ? queuedUploads() : QSet<QString>();

    QVector<Item> items;
    items.reserve(rowCount + stored.size());
    QHash<QString, int> listed; // key -> its item
    listed.reserve(rowCount);
    for (int row = 0; row < rowCount; ++row) {
        const QString key = value(keys, row);
        const auto at = listed.constFind(key);
        if (at == listed.cend()) {
            listed.insert(key, items.size());
            items.append({Item::Listed, key, row, stored.contains(key), queued.contains(key)});
        } else if (m_table.repeated == Repeated::LastStays) {
            items[*at].row = row;
        } else {
            items.append({Item::Refused, key});
        }
    }
    QVector<Item> gone;
    for (const QString &key : qAsConst(storedOrder)) {
        if (stored.value(key) && !listed.contains(key))
            gone.append({Item::Gone, key});
    }
    items = gone + items;

    const QString remove = removal(QLatin1String(" and (") + m_table.unlistedGo + QLatin1Char(')'));
    const QString unqueue = QLatin1String("delete from user.FILE_UPLOAD where SERVER_FID = ?")
                            + (m_table.uploadsOf.isEmpty() ? QString() : QLatin1String(" and (") + m_table.uploadsOf + QLatin1Char(')'));
    // A part's rows, true for each stored, false for each refused; told once the part is.
    QVector<bool> outcomes;
    Statements statements;
    // A statement that failed (the database held elsewhere past its wait) stored nothing, even
    // where its part committed.
    bool failed = false;
    bool failedBefore = false;
    const auto run = [&](DbOperation &op, std::optional<QSqlQuery> &statement, const QString &sql,
                         const QVariantList &values) {
        const int changed = Statements::run(op, statement, sql, values);
        failed = failed || changed < 0;
        return changed;
    };
    const bool written = DbOperation::writeInParts(
        m_table.name, items.size(),
        [&](DbOperation &op, int first, int count) {
            for (int i = first; i < first + count; ++i) {
                const Item &item = items.at(i);
                if (item.kind == Item::Gone) {
                    run(op, statements.remove, remove, m_table.storedValues + QVariantList{item.key});
                    continue;
                }
                if (item.kind == Item::Refused) {
                    outcomes << false;
                    continue;
                }
                if (item.queued)
                    run(op, statements.unqueue, unqueue, QVariantList{item.key} + m_table.uploadValues);
                QVariantList values;
                for (int c = 0; c < columns.size(); ++c) {
                    const QString text = value(columns.at(c), item.row);
                    values << (m_table.columns.at(c).number ? QVariant(text.toInt()) : QVariant(text));
                }
                for (const Owner &owner : m_table.owners)
                    values << owner.value;
                values << item.key;
                // A key that came meanwhile is ignored by the insert and updated.
                int changed = item.stored ? 0 : run(op, statements.insert, m_insert, values);
                if (changed == 0)
                    changed = run(op, statements.update, m_update, values);
                if (changed != 0)
                    outcomes << (changed > 0);
            }
        },
        [&](bool stored) {
            // A part whose commit failed stored none of its rows.
            if (!m_table.debugName.isEmpty()) {
                for (bool row : qAsConst(outcomes))
                    DebugLine::write(m_table.debugName + QLatin1String(row && stored ? " success " : " return false "));
            }
            outcomes.clear();
        },
        [&](bool again) {
            // A part written again tells of its rows and failures once.
            if (again) {
                outcomes.clear();
                failed = failedBefore;
            } else {
                failedBefore = failed;
            }
        });
    return read && written && !failed;
}

bool TaskListMerge::prune(const QStringList &ids) const
{
    const DbLock::WritingInParts storing;
    if (ids.isEmpty())
        return pruneAll();
    const QSet<QString> listed(ids.cbegin(), ids.cend());
    ReadInParts stored(QLatin1String("select ") + m_table.key + QLatin1String(" from ") + m_table.name + where(m_table.stored),
                       {QStringLiteral("key")}, m_table.storedValues);
    if (!stored.read())
        return false;
    // The gone rows by rowid, in the order stored: a heavy user's prune is hundreds of thousands
    // of rows, and a rowid finds its row without the key's index. The key is still compared, so
    // that a row stored meanwhile under a rowid freed meanwhile stays.
    QVector<qint64> goneRows;
    QStringList goneKeys;
    stored.forEachRow([&](qint64 rowid, const QString *row) {
        if (!listed.contains(row[0])) {
            goneRows << rowid;
            goneKeys << row[0];
        }
    });
    const QString within = m_table.stored.isEmpty() ? QString() : QLatin1String(" and (") + m_table.stored + QLatin1Char(')');
    const auto stepRemoval = [&](int count) {
        QString marks = QStringLiteral("?,").repeated(count);
        marks.chop(1);
        return QLatin1String("delete from ") + m_table.name + QLatin1String(" where rowid in (") + marks
               + QLatin1String(") and ") + m_table.key + QLatin1String(" in (") + marks + QLatin1Char(')') + within;
    };
    const QString removeStep = stepRemoval(DbOperation::WriteStepItems);
    Statements statements;
    bool failed = false;
    bool failedBefore = false;
    const bool written = DbOperation::writeInParts(m_table.name, goneRows.size(), [&](DbOperation &op, int first, int count) {
        QVariantList values;
        values.reserve(2 * count + m_table.storedValues.size());
        for (int i = first; i < first + count; ++i)
            values << goneRows.at(i);
        for (int i = first; i < first + count; ++i)
            values << goneKeys.at(i);
        values += m_table.storedValues;
        int removed;
        if (count == DbOperation::WriteStepItems) {
            removed = Statements::run(op, statements.remove, removeStep, values);
        } else {
            std::optional<QSqlQuery> last;
            removed = Statements::run(op, last, stepRemoval(count), values);
        }
        failed = failed || removed < 0;
    }, {}, [&](bool again) {
        if (again)
            failed = failedBefore;
        else
            failedBefore = failed;
    });
    return written && !failed;
}

bool TaskListMerge::pruneAll() const
{
    // Every stored row goes: no key need be read.
    return StretchedDelete::run(m_table.name, m_table.stored, m_table.storedValues);
}
