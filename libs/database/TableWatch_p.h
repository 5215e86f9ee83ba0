#pragma once

#include <sqlcipher/SqlCipherDriver.h>

#include <QByteArray>
#include <QVector>

// What the writes of all threads did to the rows of one table behind a read of it that goes a
// part at a time in the order of the rowid (a "position": every row up to it has been read).
//
// A row deleted at or below the position must leave what the read holds once the delete is
// committed (a rolled-back one leaves the row as it was); a row that comes in
// at or below it (an explicit rowid, or one reused after the table's last rows went) the read
// would miss, so it starts again. Rows updated in place keep their rowid and change nothing
// here; so do rows above the position, which the read meets as they are, and other tables.
// The driver tells every row change to change(); with no watch it returns at once.
class TableWatch
{
public:
    // schema and table as the statement names them; compared without regard to case.
    TableWatch(const QByteArray &schema, const QByteArray &table);
    ~TableWatch();

    // Every row up to rowid has been read.
    void setPosition(qint64 rowid);

    struct Changes
    {
        // A row came in at or below the position: what the read holds is no longer the table.
        bool readAgain = false;
        // Rows deleted at or below the position by committed transactions, in the order of
        // their deletes.
        QVector<qint64> deleted;
    };
    // What came since the last call.
    Changes take();

    // The driver's change callback: context is unused.
    static void change(void *context, SqlCipherDriver::Change change, const char *schema,
                       const char *table, qint64 rowid);
    // The driver's question whether a table has a watch now: a DELETE prepared meanwhile must
    // tell each row it removes. Statements are prepared and run under the database lock, so a
    // read that starts its watch later meets the table as that DELETE left it.
    static bool watched(const char *schema, const char *table);

private:
    Q_DISABLE_COPY(TableWatch)

    const QByteArray m_schema;
    const QByteArray m_table;
    // Guarded by the watches' own lock: the callback may run on any thread.
    qint64 m_position = 0;
    Changes m_changes;
    // Deletes of the transaction under way: they join m_changes when it commits.
    QVector<qint64> m_uncommitted;
};
