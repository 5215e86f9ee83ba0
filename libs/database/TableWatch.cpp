#include "TableWatch_p.h"

#include <QMutex>
#include <QVector>

#include <atomic>

namespace {

// The watches of all reads in parts. The callback runs for every row that any statement
// writes (millions in a segment install): without a watch it only looks at the count.
struct Watches
{
    QMutex lock;
    QVector<TableWatch *> all;
    std::atomic<int> count{0};
};

Watches &watches()
{
    static Watches watches;
    return watches;
}

} // namespace

TableWatch::TableWatch(const QByteArray &schema, const QByteArray &table)
    : m_schema(schema)
    , m_table(table)
{
    Watches &w = watches();
    QMutexLocker locker(&w.lock);
    w.all.append(this);
    ++w.count;
}

TableWatch::~TableWatch()
{
    Watches &w = watches();
    QMutexLocker locker(&w.lock);
    w.all.removeOne(this);
    --w.count;
}

void TableWatch::setPosition(qint64 rowid)
{
    QMutexLocker locker(&watches().lock);
    m_position = rowid;
}

TableWatch::Changes TableWatch::take()
{
    QMutexLocker locker(&watches().lock);
    Changes changes;
    std::swap(changes, m_changes);
    return changes;
}

bool TableWatch::watched(const char *schema, const char *table)
{
    Watches &w = watches();
    if (w.count.load() == 0)
        return false;
    QMutexLocker locker(&w.lock);
    for (const TableWatch *watch : qAsConst(w.all)) {
        if (qstricmp(table, watch->m_table.constData()) == 0 && qstricmp(schema, watch->m_schema.constData()) == 0)
            return true;
    }
    return false;
}

void TableWatch::change(void *, SqlCipherDriver::Change change, const char *schema,
                        const char *table, qint64 rowid)
{
    Watches &w = watches();
    if (w.count.load() == 0 || change == SqlCipherDriver::Change::RowUpdated)
        return;
    QMutexLocker locker(&w.lock);
    for (TableWatch *watch : qAsConst(w.all)) {
        // A delete counts once its transaction is stored: one rolled back leaves the row.
        if (change == SqlCipherDriver::Change::Committed) {
            watch->m_changes.deleted += watch->m_uncommitted;
            watch->m_uncommitted.clear();
            continue;
        }
        if (change == SqlCipherDriver::Change::RolledBack) {
            watch->m_uncommitted.clear();
            continue;
        }
        if (rowid > watch->m_position || qstricmp(table, watch->m_table.constData()) != 0
            || qstricmp(schema, watch->m_schema.constData()) != 0)
            continue;
        if (change == SqlCipherDriver::Change::RowDeleted)
            watch->m_uncommitted.append(rowid);
        else
            watch->m_changes.readAgain = true;
    }
}
