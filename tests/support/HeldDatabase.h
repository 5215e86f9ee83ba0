#pragma once

#include <BusyWait.h>
#include <DbTestFixture.h>

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

#include <memory>

// Another program reading the database file at path for the object's life: it holds the file's
// shared lock, so every commit of the process's connection fails and rolls back, and a write
// that tries again gives up (the driver's waits are 50 ms meanwhile, not 5 s).
class HeldDatabase
{
public:
    explicit HeldDatabase(const QString &path)
    {
        m_holder = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("held-database"));
        m_holder.setDatabaseName(path);
        m_holder.setPassword(DbTestFixture::password());
        m_holding = std::make_unique<QSqlQuery>(m_holder);
        m_held = m_holder.open() && m_holding->exec(QStringLiteral("BEGIN"))
                 && m_holding->exec(QStringLiteral("select count(*) from sqlite_master")) && m_holding->next();
    }
    ~HeldDatabase()
    {
        m_holding.reset();
        m_holder.close();
        m_holder = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("held-database"));
    }

    bool isHeld() const { return m_held; }

private:
    const BusyWait m_wait{50};
    QSqlDatabase m_holder;
    std::unique_ptr<QSqlQuery> m_holding;
    bool m_held = false;
};
