#pragma once

#include "kovsqlcipher_global.h"

#include <QSqlDriver>

struct sqlite3;

// Qt SQL driver over SQLCipher: every database file it opens or attaches is encrypted with
// the connection's password.
//
// SQLCipher is loaded privately at the first open(), so it never trades symbols with the system
// SQLite that QtWebKit brings; open() fails with a connection error when it cannot be loaded.
// The connection is opened serialized: one QSqlDatabase handle may run statements from several
// threads, though keeping a transaction's statements together is the caller's business.
class KOVSQLCIPHER_EXPORT SqlCipherDriver : public QSqlDriver
{
    Q_OBJECT
public:
    explicit SqlCipherDriver(QObject *parent = nullptr);
    ~SqlCipherDriver() override;

    // Makes this driver serve the name "QSQLITE" in this process. Safe to call again.
    static void registerAsQSqlite();

    bool hasFeature(DriverFeature feature) const override;
    // db is a file name or ":memory:"; a non-empty password keys it. User, host, port and
    // options are not used.
    bool open(const QString &db, const QString &user, const QString &password,
              const QString &host, int port, const QString &options) override;
    void close() override;
    QSqlResult *createResult() const override;

    bool beginTransaction() override;
    bool commitTransaction() override;
    bool rollbackTransaction() override;

private:
    friend class SqlCipherResult;

    bool failOpen(const QString &text, const QString &detail, int code);
    bool runTransactionStatement(const char *statement, const QString &failure);

    sqlite3 *m_db = nullptr;
    // Kept for the ATTACH statements that name no key of their own.
    QString m_password;
};
