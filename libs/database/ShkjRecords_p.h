#pragma once

#include <QMultiMap>
#include <QString>
#include <QStringList>

// The record operations of both quick-check tables: user.SHXZ_SHKJ behind ShkjDB and the older
// user.SHKJ_CHECK behind KOVDataBase. A Table names where the two differ; each keeps its own
// statement texts. The merge writes what changed a part at a time (TaskListMerge); every other
// operation runs in one DbOperation.
class ShkjRecords
{
public:
    // What a merge does with a listed record that is already stored. Either way a running
    // record (status '0' or '1', of any user) is taken anew from the list, or goes when the list
    // lacks it.
    enum class Stored {
        Update,    // update it in place: cache path and deletion mark are kept
        KeepCached // leave it untouched when its result is cached, else take it anew
    };

    struct Table
    {
        bool memo;               // the table has the MEMO column (key "memo", last)
        const char *name;        // schema and table
        const char *select;      // a user's records, binding the user code; ends "user_code=? "
        const char *visible;     // appended to every select ("" when every row is visible)
        const char *uploadsOf;   // the upload-queue rows that give way to a listed ltf id beside
                                 // its SERVER_FID ("" every one)
        bool uploadOfUser;       // uploadsOf binds the user code
        Stored stored;
        const char *cachePath;
        const char *setCachePath; // binds the path, then the ltf id
        const char *remove;       // deletion: a mark or the row's removal
    };

    constexpr explicit ShkjRecords(const Table &table)
        : m_table(table)
    {
    }

    // Row-map keys in column order.
    QStringList keys() const;

    // 0 when every part of the merge was stored, else -1 (the next merge completes it).
    int merge(const QMultiMap<QString, QString> &rows, const QString &userCode) const;
    // Empty dealStatus: every one of the user's records.
    QMultiMap<QString, QString> records(const QString &userCode, const QString &dealStatus) const;
    QString cachePath(const QString &ltfId) const;
    // 0 when the record's row took the path, else -1 (no such row, or nothing stored).
    int setCachePath(const QString &ltfId, const QString &path) const;
    // 0 when stored (a record that is not there is removed already), else -1.
    int remove(const QString &ltfId) const;

private:
    const Table &m_table;
};
