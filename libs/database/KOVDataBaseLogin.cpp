/*
 * Remembers login details in user.USER_LOGON, with passwords sealed by a key kept in a file of the
 * folder that holds the attached "user" database, and reads them back opened. getUserFolder finds
 * that folder from SQLite's database list. The writer and the reader both build their cipher from
 * it, so the same folder must be attached when a password is stored and when it is read.
 */
#include "KOVDataBase.h"

#include "DbOperation_p.h"
#include "PasswordCipher_p.h"
#include "UserFolder.h"

#include <QFileInfo>

namespace {

// The key of remembered passwords lives beside "user.db" but outside it, so the database
// file alone (a copy, a backup archive) does not reveal them.
PasswordCipher passwordCipher()
{
    const QString folder = KOVDataBase::getUserFolder();
    if (folder.isEmpty())
        return PasswordCipher(QString());
    return PasswordCipher(UserFolder::keyFile(folder));
}

} // namespace

QString KOVDataBase::getUserFolder()
{
    DbOperation op;
    if (op.exec(QStringLiteral("PRAGMA database_list"))) {
        while (op.query().next()) {
            if (op.query().value(1).toString() == QLatin1String("user"))
                return QFileInfo(op.query().value(2).toString()).absolutePath();
        }
    }
    return QString();
}

int KOVDataBase::updateLoginInfo(const QString &userCode, const QString &password,
                                 const QString &isAuto, const QString &isRemember,
                                 const QString &lastLoginTime)
{
    // The user code goes into the seal, and getDefaultLoginInfo opens the password with the stored
    // row's code, so the two must match.
    const QString sealed = passwordCipher().seal(password, userCode);
    // All or nothing: a delete whose insert failed would forget the user.
    const bool stored = DbOperation::writeWhole(QStringLiteral("user.USER_LOGON"), [&](DbOperation &op) {
        return op.exec(QStringLiteral("delete from user.USER_LOGON where USER_CODE = ?"), {userCode})
               && op.exec(QStringLiteral("insert into user.USER_LOGON( USER_CODE,PASSWORD,ISAUTO,ISREMEMBER,"
                                         "LAST_LOGIN_TIME) VALUES(?,?,?,?,?)"),
                          {userCode, sealed, isAuto, isRemember, lastLoginTime});
    });
    return stored ? 0 : -1;
}

QMultiMap<QString, QString> KOVDataBase::getDefaultLoginInfo()
{
    const PasswordCipher cipher = passwordCipher();
    DbOperation op;
    QMultiMap<QString, QString> map;
    if (!op.exec(QStringLiteral("select USER_CODE,PASSWORD,ISAUTO,ISREMEMBER,LAST_LOGIN_TIME "
                                "from user.USER_LOGON ORDER BY ID asc")))
        return map;
    QSqlQuery &query = op.query();
    // Each row adds one value under each of the five keys. Since QMultiMap::values returns the
    // latest insertion first, the row with the highest ID comes first.
    while (query.next()) {
        const QString userCode = query.value(0).toString();
        map.insert(QStringLiteral("usercode"), userCode);
        map.insert(QStringLiteral("password"), cipher.open(query.value(1).toString(), userCode));
        map.insert(QStringLiteral("isauto"), query.value(2).toString());
        map.insert(QStringLiteral("isremember"), query.value(3).toString());
        map.insert(QStringLiteral("lastlogintime"), query.value(4).toString());
    }
    return map;
}
