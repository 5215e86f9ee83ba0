#pragma once

#include <database/KOVDataBase.h>

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

// A private copy of the delivered database files in a temporary program folder, with the
// process's connection opened on it. One per test process: the connection is process-wide.
class DbTestFixture
{
public:
    DbTestFixture()
    {
        const QString program = m_root.path() + QStringLiteral("/bin");
        m_userDir = program + QStringLiteral("/../Data");
        QDir().mkpath(program);
        QDir().mkpath(m_userDir);
        copy(QStringLiteral(KOV_DELIVERED_DB_DIR "/sys.db"), program + QStringLiteral("/sys.db"));
        copy(QStringLiteral(KOV_DELIVERED_DB_DIR "/mseg.db"), program + QStringLiteral("/mseg.db"));
        copy(QStringLiteral(KOV_TEMPLATE_USER_DB), m_userDir + QStringLiteral("/user.db"));
        QDir::setCurrent(program);
        m_open = KOVDataBase::createConnection(QStringLiteral(KOV_DB_PASSWORD), m_userDir);
    }

    bool isOpen() const { return m_open; }
    QString programDir() const { return m_root.path() + QStringLiteral("/bin"); }
    QString userDir() const { return m_userDir; }

    static QString password() { return QStringLiteral(KOV_DB_PASSWORD); }

private:
    static void copy(const QString &from, const QString &to)
    {
        QFile::remove(to);
        QFile::copy(from, to);
        QFile(to).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }

    QTemporaryDir m_root;
    QString m_userDir;
    bool m_open = false;
};
