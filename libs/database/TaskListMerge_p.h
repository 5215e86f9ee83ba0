#pragma once

#include <QHash>
#include <QList>
#include <QMultiMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

// Stores a service's list of tasks into the task table that mirrors it, writing only what
// changed, a part at a time (DbOperation::writeInParts): a pass of an unchanged list writes no
// row, one changed task writes its row, new and gone tasks theirs. The stored outcome is, row by
// row, that of deleting and inserting anew every listed task that the table describes as
// rewritten (and, for a running list, every stored task the list lacks); a row's rowid and
// place may differ.
//
// The table's stored keys are read in parts first (lists read in parts in the background wait
// from then until the last part is written); a listed stored row gets one conditional
// UPDATE by its key that writes only where a value differs (SQLite compares with the column's
// affinity: "1.50" equals a stored 1.5 in a NUMERIC column), a listed new one an INSERT (an
// UPDATE when the key came meanwhile), and an unlisted one that goes a DELETE by key. Other
// threads' writes between the parts stay: a row the merge would not rewrite now (a result
// downloaded meanwhile) is left as it is.
class TaskListMerge
{
public:
    struct Column
    {
        QString name; // in the table
        QString key;  // of its value in the list
        bool number;  // bound as a 32-bit decimal number (0 when the text is not one), else as text
    };
    // A column with the caller's value for every row: the user code, the client id.
    struct Owner
    {
        QString name;
        QVariant value;
        bool keyed; // part of a row's key beside the listed key
    };
    // Which of a key listed twice is stored: the first (the second is refused, as a second
    // insert of the key would fail), or the last (as a second rewrite would leave it).
    enum class Repeated { FirstStays, LastStays };

    struct Table
    {
        QString name; // schema and table: "user.wool_check_finished"
        QString key;  // the listed key's column
        QString listKey;
        QList<Column> columns; // written from the list, the key aside
        QList<Owner> owners;
        // The stored rows the merge and the prune look at ("" every row of the table), and the
        // values that condition binds.
        QString stored;
        QVariantList storedValues;
        // Stored rows meeting this that the list lacks go ("1" all of them, "" none).
        QString unlistedGo;
        // The listed stored rows that are rewritten ("" all); others stay as they are.
        QString rewritten;
        // Columns the list does not give, which a rewrite sets to NULL; only when clearedWhen
        // holds of the stored row, when it is not empty.
        QStringList cleared;
        QString clearedWhen;
        Repeated repeated = Repeated::LastStays;
        // The upload-queue rows of each listed key that give way to its task: those whose
        // SERVER_FID is the key and that meet uploadsOf ("" every such row), binding
        // uploadValues. None when dropsUploads is false.
        bool dropsUploads = false;
        QString uploadsOf;
        QVariantList uploadValues;
        // When not empty, one debug line per listed row written: this followed by " success ",
        // or by " return false " for a row that could not be stored (its statement or its part's
        // commit failed). None for a row that stayed as it was.
        QString debugName;
    };

    explicit TaskListMerge(const Table &table);

    // Both return whether every part was stored; a part that was not (its commit failed)
    // leaves what it would have written to the next pass.
    bool merge(const QMultiMap<QString, QString> &rows) const;
    // Deletes the stored rows whose key ids does not list (all of them when it is empty).
    bool prune(const QStringList &ids) const;

private:
    struct Item;
    class Statements;

    // Stored key -> whether it goes when the list lacks it (with the flag asked, else false),
    // and the keys in the order stored: rows written in that order dirty the table's pages one
    // after another, not at random, each of which costs a sync of the journal once the page
    // cache is full. False when the table could not be read.
    bool storedKeys(bool withGoing, QHash<QString, bool> &keys, QStringList &order) const;
    QSet<QString> queuedUploads() const;
    bool pruneAll() const;
    // Deletes a stored row by its key (bound after storedValues), when andCondition holds.
    QString removal(const QString &andCondition) const;

    const Table m_table;
    QString m_update;
    QString m_insert;
};
