#include "DatabaseFileCopy.h"

#include "FileConnection_p.h"

#include <QFile>
#include <QSqlQuery>

bool DatabaseFileCopy::copy(const QString &path, const QString &target, const QString &password)
{
    FileConnection file(path, password);
    if (!file.isOpen())
        return false;
    QSqlQuery query(file.database());
    // The read takes the shared lock, the transaction keeps it until the copy is made.
    if (!query.exec(QStringLiteral("BEGIN")))
        return false;
    bool copied = query.exec(QStringLiteral("select count(*) from main.sqlite_master")) && query.next();
    query.finish();
    if (copied) {
        QFile source(path);
        QFile copy(target);
        // A file of its owner alone before its first byte: the user's database is.
        copied = source.open(QIODevice::ReadOnly) && copy.open(QIODevice::WriteOnly | QIODevice::NewOnly)
                 && copy.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        constexpr qint64 Block = 1024 * 1024;
        while (copied && !source.atEnd()) {
            const QByteArray block = source.read(Block);
            copied = !block.isEmpty() && copy.write(block) == block.size();
        }
        copied = copied && copy.flush();
        if (!copied && copy.isOpen())
            copy.remove();
    }
    query.exec(QStringLiteral("COMMIT"));
    return copied;
}
