#pragma once

#include <QSqlDatabase>
#include <QString>

// A connection of its own to one database file, beside the process's connection, removed
// when destroyed. It never creates the file: a path that is not a regular file stays closed.
class FileConnection
{
public:
    FileConnection(const QString &path, const QString &password);
    ~FileConnection();

    bool isOpen() const { return m_db.isOpen(); }
    QSqlDatabase &database() { return m_db; }

private:
    Q_DISABLE_COPY(FileConnection)

    QString m_name;
    QSqlDatabase m_db;
};
