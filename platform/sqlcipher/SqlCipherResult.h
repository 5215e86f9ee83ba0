#pragma once

#include <QCoreApplication>
#include <QSqlResult>
#include <QVector>

class SqlCipherDriver;
struct sqlite3;
struct sqlite3_stmt;

// One statement of an SqlCipherDriver connection: positional "?" binding, rows stepped on
// demand (a backward seek re-runs the statement), batches executed row by row.
//
// An ATTACH that names no KEY gets the connection's password as its key: SQLCipher would
// otherwise try the attached file without one. The key is bound as a parameter, never pasted
// into the statement text, so it cannot surface in an error message.
class SqlCipherResult : public QSqlResult
{
    Q_DECLARE_TR_FUNCTIONS(SqlCipherResult)
public:
    explicit SqlCipherResult(const SqlCipherDriver *driver);
    ~SqlCipherResult() override;

protected:
    bool prepare(const QString &query) override;
    bool exec() override;
    bool reset(const QString &query) override;
    // Rows in list order; the first failing row ends the batch and the rows before it stay.
    bool execBatch(bool arrayBind) override;

    QVariant data(int column) override;
    bool isNull(int column) override;
    bool fetch(int row) override;
    bool fetchFirst() override;
    bool fetchLast() override;
    int size() override;
    int numRowsAffected() override;
    QVariant lastInsertId() const override;
    QSqlRecord record() const override;
    // Resets the statement, so a half-read result holds no lock.
    void detachFromResultSet() override;

private:
    sqlite3 *connection() const;
    QString password() const;
    void finalize();
    void restart();
    bool execute(const QVector<QVariant> &values);
    bool runRow(const QVector<QVariant> &values);
    bool bindValues(const QVector<QVariant> &values);
    int bindValue(int index, const QVariant &value);
    bool stepRow();
    void setStatementError(const QString &text, int code);

    sqlite3_stmt *m_stmt = nullptr;
    // The statement ends a transaction (COMMIT, END): its busy wait is a commit's.
    bool m_commits = false;
    // The statement writes a database file (SqlCipherDriver::setFileWritesOnlyInTransactions).
    bool m_writesFile = false;
    // Index of the bound ATTACH key; 0 when the statement has none.
    int m_keyParameter = 0;
    // The row the statement currently holds; -1 before the first step and once rewound.
    int m_stepRow = -1;
    // Number of result rows, -1 until the statement has run to its end.
    int m_rowCount = -1;
    int m_rowsAffected = -1;
};
