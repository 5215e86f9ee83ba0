#include "FileConnection_p.h"

#include "LetGoThreads.h"

#include <sqlcipher/SqlCipherDriver.h>

#include <QAtomicInt>
#include <QFileInfo>

namespace {

QString uniqueName()
{
    static QAtomicInt counter;
    return QStringLiteral("kov-file-%1").arg(counter.fetchAndAddRelaxed(1));
}

} // namespace

FileConnection::FileConnection(const QString &path, const QString &password)
    : m_name(uniqueName())
{
    // Qt's list of connections is gone once exit has begun.
    LetGoThreads::stayOutOfExit();
    const QFileInfo file(path);
    // SQLite would create a missing file, and follow a link to wherever it points.
    if (!file.isFile() || file.isSymLink())
        return;
    SqlCipherDriver::registerAsQSqlite();
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    m_db.setDatabaseName(file.absoluteFilePath());
    m_db.setPassword(password);
    m_db.open();
}

FileConnection::~FileConnection()
{
    if (!m_db.isValid())
        return;
    // Closed first, which ends a transaction left open: a thread held past the application's
    // end holds no lock of the file.
    m_db.close();
    // Qt's list of connections is gone once exit has begun.
    LetGoThreads::stayOutOfExit();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_name);
}
