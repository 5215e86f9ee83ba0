#pragma once

#include <database/KOVDataBase.h>
#include <database/RowMapReader.h>
#include <sqlcipher/SqlCipherDriver.h>

#include <QMap>
#include <QMultiMap>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

// Direct access to the process's connection (opened by DbTestFixture in this thread), and to a
// database file through a connection of its own, for arranging rows and looking at them
// without going through the operations under test.
namespace SqlTest {

// Outside a transaction a statement runs in one of its own, under the database lock: the
// connection writes its files only inside transactions. Those SQLite runs only outside one
// (ATTACH, DETACH, VACUUM) and a transaction's own statements run as they are.
inline bool exec(const QString &sql, const QVariantList &values = QVariantList())
{
    QSqlDatabase db = QSqlDatabase::database();
    const auto run = [&] {
        QSqlQuery query(db);
        if (!query.prepare(sql))
            return false;
        for (const QVariant &value : values)
            query.addBindValue(value);
        return query.exec();
    };
    const auto *driver = qobject_cast<const SqlCipherDriver *>(db.driver());
    static const QRegularExpression control(QStringLiteral("\\A\\s*(BEGIN|COMMIT|END|ROLLBACK|SAVEPOINT|RELEASE|ATTACH|DETACH|VACUUM)\\b"),
                                            QRegularExpression::CaseInsensitiveOption);
    if (!driver || driver->isInTransaction() || control.match(sql).hasMatch())
        return run();
    return KOVDataBase::runExclusive([&] {
        QSqlQuery transaction(db);
        if (!transaction.exec(QStringLiteral("BEGIN")))
            return false;
        const bool ran = run();
        return transaction.exec(ran ? QStringLiteral("COMMIT") : QStringLiteral("ROLLBACK")) && ran;
    });
}

// Replaces the configuration row name of the system database.
inline bool setConfig(const QString &name, const QString &value)
{
    return exec(QStringLiteral("delete from sys.config where name=?"), {name})
           && exec(QStringLiteral("insert into sys.config values(?,?)"), {name, value});
}

// First column of the first row; an invalid QVariant without a row.
inline QVariant value(const QString &sql, const QVariantList &values = QVariantList())
{
    QSqlQuery query(QSqlDatabase::database());
    query.prepare(sql);
    for (const QVariant &v : values)
        query.addBindValue(v);
    if (query.exec() && query.next())
        return query.value(0);
    return QVariant();
}

// Runs work(query) on a connection of its own to the database file at path, keyed with
// password, as another program would open it: false when the file does not open, else what
// work returns. The project's driver must be registered (DbTestFixture's connection does it).
template <typename Work>
bool onFile(const QString &path, const QString &password, Work work)
{
    const QString name = QStringLiteral("sqltest-file");
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.setPassword(password);
        QSqlQuery query(db);
        ok = db.open() && work(query);
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

// Runs statements in turn on query's connection; false at the first that fails.
inline bool execAll(QSqlQuery &query, const QStringList &statements)
{
    for (const QString &statement : statements) {
        if (!query.exec(statement))
            return false;
    }
    return true;
}

// Runs statement on the database file at path through a connection of its own, keyed with
// password: the first column of its first row ("" without a row), "<failed>" when the file does
// not open or the statement fails.
inline QString fileValue(const QString &path, const QString &password, const QString &statement)
{
    QString value = QStringLiteral("<failed>");
    onFile(path, password, [&](QSqlQuery &query) {
        if (query.exec(statement))
            value = query.next() ? query.value(0).toString() : QString();
        return true;
    });
    return value;
}

// The rows of a row map, each as key -> value, keyed by the row's value under idKey.
inline QMap<QString, QMap<QString, QString>> rowsBy(const QMultiMap<QString, QString> &map,
                                                    const QString &idKey)
{
    const RowMapReader reader(map);
    const QStringList keys = map.uniqueKeys();
    QMap<QString, QMap<QString, QString>> rows;
    for (int i = 0; i < reader.rowCount(); ++i) {
        QMap<QString, QString> row;
        for (const QString &key : keys)
            row.insert(key, reader.value(key, i));
        rows.insert(row.value(idKey), row);
    }
    return rows;
}

// A server list in row-map form: one insert per key per row, like the service replies.
inline QMultiMap<QString, QString> rowMap(const QList<QMap<QString, QString>> &rows)
{
    QMultiMap<QString, QString> map;
    // values(key) lists the newest insert first, so the last row goes in first.
    for (auto row = rows.crbegin(); row != rows.crend(); ++row) {
        for (auto it = row->cbegin(); it != row->cend(); ++it)
            map.insert(it.key(), it.value());
    }
    return map;
}

} // namespace SqlTest
