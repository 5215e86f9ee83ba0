#pragma once

#include <QMultiMap>
#include <QMutexLocker>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

class QRecursiveMutex;

// The frame every database operation runs in.
//
// The process has one connection; Qt 5 refuses QSqlDatabase::database() outside the thread
// that opened it, so the library keeps its own handle and builds every query on it. One
// process-wide lock is held for the whole of each operation, so operations of the GUI thread
// and of worker threads never interleave inside one transaction.
//
// A Write operation opens a transaction on construction and commits on destruction: a failed
// statement stops nothing and whatever succeeded is committed. A commit that fails (a full
// disk, a file another program holds) rolls back, so that no transaction stays open for the
// operations after it. Errors are not reported; readers return empty values when a statement
// fails, and a writer whose caller must know ends with commitIf().
class DbOperation
{
public:
    enum Kind { Read, Write };

    explicit DbOperation(Kind kind = Read);
    ~DbOperation();

    // The query every statement of this operation runs through.
    QSqlQuery &query() { return m_query; }

    // For a Write operation that must be all or nothing. began() tells whether its transaction
    // opened. commit() commits now and rolls back when the commit fails; rollback() undoes
    // everything; after either, scope exit does nothing. Neither touches a transaction that
    // this operation did not open.
    bool began() const { return m_began; }
    bool commit();
    void rollback();
    // Commits when ok, else rolls back: true only when everything was stored.
    bool commitIf(bool ok);

    // Prepares sql, binds the values in placeholder order and executes it.
    bool exec(const QString &sql, const QVariantList &values = QVariantList());

    // One prepared insert executed as a batch: columns[i] is the list bound to placeholder i,
    // element j of each list belongs to row j. Rows run in order; the first failing row ends it.
    bool execBatch(const QString &sql, const QList<QVariantList> &columns);
    // The same for rowCount rows whose values part(first, count) gives a part at a time, in
    // the form above, so that no more than one part of the rows is ever held as values.
    bool execBatch(const QString &sql, int rowCount,
                   const std::function<QList<QVariantList>(int first, int count)> &part);

    // First column of the first row, as text ("" without a row).
    QString text(const QString &sql, const QVariantList &values = QVariantList());
    // First column of the first row, as an integer (0 without a row).
    qlonglong number(const QString &sql, const QVariantList &values = QVariantList());
    // True when the statement yields at least one row.
    bool hasRow(const QString &sql, const QVariantList &values = QVariantList());
    // First column of every row, as text, in row order.
    QStringList column(const QString &sql, const QVariantList &values = QVariantList());
    // Every row, columns read by position and stored under keys[position] (row-map form).
    QMultiMap<QString, QString> rows(const QString &sql, const QStringList &keys,
                                     const QVariantList &values = QVariantList());
    // The rows of select ("select <columns> from <table> where <condition>", no order; no index
    // is used) in the order they were stored, read as rows() does but a part at a time, each
    // under an operation of its own: a list of hundreds of thousands of rows holds the database
    // no longer than a part, and other threads (the window's among them) use it between parts.
    // A write between two parts starts the read again (a few times, then it reads the list in
    // one operation), so the list is as stored at one moment. A statement of another shape is
    // read in one operation. A failing part gives an empty map, and so does a read on a thread
    // asked to stop (QThread::requestInterruption), at its next part: its owner goes and drops it.
    static QMultiMap<QString, QString> rowsInParts(const QString &select, const QStringList &keys,
                                                   const QVariantList &values = QVariantList());
    // The rows of the current result of query(), read as rows() does.
    static void appendRows(QSqlQuery &query, const QStringList &keys,
                           QMultiMap<QString, QString> &map);

    // The handle every operation uses; set once by createConnection.
    static void setConnection(const QSqlDatabase &db);
    static QSqlDatabase connection();
    static QRecursiveMutex &lock();

    // A value pasted into a statement as an SQL text literal, quotes doubled.
    static QString quoted(const QString &value);

private:
    Q_DISABLE_COPY(DbOperation)

    QMutexLocker m_locker;
    QSqlQuery m_query;
    bool m_write;
    bool m_began = false;
};
