#pragma once

#include <QMultiMap>
#include <QString>
#include <QStringList>

// The record operations of both quick-check tables: user.SHXZ_SHKJ behind ShkjDB and the older
// user.SHKJ_CHECK behind KOVDataBase. A Table names where the two differ; each keeps its own
// statement texts, and every operation runs in one DbOperation as the callers' contracts say.
class ShkjRecords
{
public:
    // What a merge does with a listed record that is already stored.
    enum class Stored {
        Update,    // update it in place: cache path and deletion mark are kept
        KeepCached // leave it untouched when its result is cached, else delete and insert it
    };

    struct Table
    {
        bool memo;               // the table has the MEMO column (key "memo", last)
        const char *select;      // a user's records, binding the user code; ends "user_code=? "
        const char *visible;     // appended to every select ("" when every row is visible)
        const char *dropRunning; // the merge's first statement
        const char *dropUpload;  // the listed ltf id's upload-queue rows
        bool uploadOfUser;       // dropUpload binds the user code after the ltf id
        const char *findStored;  // the stored record's cache path, binding the ltf id
        Stored stored;
        const char *replace;     // Update: the update (values, user code, ltf id);
                                 // KeepCached: the delete before the insert (ltf id)
        const char *insert;      // values in key order, then the user code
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

    int merge(const QMultiMap<QString, QString> &rows, const QString &userCode) const;
    // Empty dealStatus: every one of the user's records.
    QMultiMap<QString, QString> records(const QString &userCode, const QString &dealStatus) const;
    QString cachePath(const QString &ltfId) const;
    int setCachePath(const QString &ltfId, const QString &path) const;
    int remove(const QString &ltfId) const;

private:
    const Table &m_table;
};
