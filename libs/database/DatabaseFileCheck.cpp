#include "DatabaseFileCheck.h"

#include "DbOperation_p.h"
#include "FileConnection_p.h"

#include <QSqlQuery>
#include <QVariant>

namespace {

// The table that createConnection requires of each file.
QString requiredTable(const QString &name)
{
    if (name == QLatin1String("sys.db"))
        return QStringLiteral("CONFIG");
    if (name == QLatin1String("mseg.db"))
        return QStringLiteral("MSEG");
    if (name == QLatin1String("user.db"))
        return QStringLiteral("NUMBER_RULES_USER");
    return QString();
}

} // namespace

bool DatabaseFileCheck::isDatabase(const QString &path, const QString &name,
                                   const QString &password)
{
    const QString table = requiredTable(name);
    if (table.isEmpty())
        return false;
    FileConnection file(path, password);
    if (!file.isOpen())
        return false;

    QSqlQuery query(file.database());
    // A wrong password or a file that is no database fails here; the name is compared exactly,
    // as createConnection compares it.
    query.prepare(QStringLiteral(
        "select name from main.sqlite_master where type='table' and name=?"));
    query.addBindValue(table);
    if (!query.exec() || !query.next())
        return false;
    query.finish();
    // A cut or damaged file may still show its schema page; every page must read back.
    if (!query.exec(QStringLiteral("PRAGMA quick_check(1)")) || !query.next())
        return false;
    return query.value(0).toString() == QLatin1String("ok");
}

QString DatabaseFileCheck::connectionPassword()
{
    return DbOperation::connection().password();
}
