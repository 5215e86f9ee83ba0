// Backup archives that a user restores from, checked and staged by RestoreArchive against a
// copy of the delivered databases. The databases in use never change; a refused archive
// leaves the staged set as it was; a staged set is three whole databases of their names,
// whose system database holds this machine's updater command and hosts.

#include "FuzzSupport.h"

#include <database/DatabaseFileCheck.h>
#include <sqlcipher/SqlCipherDriver.h>
#include <mainwindow/DatabaseFiles.h>
#include <mainwindow/RestoreArchive.h>

#include <QCryptographicHash>
#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

// The driver is registered once for the process and never released.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:SqlCipherDriver::registerAsQSqlite\n";
}

namespace {

const QString kPassword = QStringLiteral(KOV_DB_PASSWORD);

QString programFolder()
{
    return FuzzSupport::scratch().filePath(QStringLiteral("bin"));
}

void copyDeliveredFiles()
{
    const QString program = programFolder();
    const QString data = FuzzSupport::scratch().filePath(QStringLiteral("Data"));
    QDir().mkpath(program);
    QDir().mkpath(data);
    const auto copy = [](const QString &from, const QString &to) {
        if (!QFile::copy(from, to) || !QFile(to).setPermissions(QFile::ReadOwner | QFile::WriteOwner))
            std::abort();
    };
    copy(QStringLiteral(KOV_DELIVERED_DB_DIR "/sys.db"), program + QStringLiteral("/sys.db"));
    copy(QStringLiteral(KOV_DELIVERED_DB_DIR "/mseg.db"), program + QStringLiteral("/mseg.db"));
    copy(QStringLiteral(KOV_TEMPLATE_USER_DB), data + QStringLiteral("/user.db"));
    DatabaseFiles::setProgramFolder(program);

    // A hundred segments keep the live files quick to compare after every input.
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("shrink"));
        db.setDatabaseName(program + QStringLiteral("/mseg.db"));
        db.setPassword(kPassword);
        QSqlQuery query(db);
        FUZZ_CHECK(db.open() && query.exec(QStringLiteral("delete from MSEG where seg not like '13800%'"))
                   && query.exec(QStringLiteral("VACUUM")));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("shrink"));
}

QByteArray digest(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(&file);
    return hash.result();
}

QList<QByteArray> digests(QString (*where)(const QString &))
{
    QList<QByteArray> found;
    for (const QString &name : DatabaseFiles::names())
        found.append(digest(where(name)));
    return found;
}

// The rows that name the updater and the service hosts, as one text.
QString machineRows(const QString &path)
{
    QString rows;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("probe"));
        db.setDatabaseName(path);
        db.setPassword(kPassword);
        FUZZ_CHECK(db.open());
        QSqlQuery query(db);
        FUZZ_CHECK(query.exec(QStringLiteral(
            "select name||'='||value from CONFIG where name in "
            "('appupdate_name','sso_host','vorn_host','dataconfig_url') order by 1")));
        while (query.next())
            rows += query.value(0).toString() + QLatin1Char('\n');
        FUZZ_CHECK(query.exec(QStringLiteral("select host||':'||port from client_config order by 1")));
        while (query.next())
            rows += query.value(0).toString() + QLatin1Char('\n');
    }
    QSqlDatabase::removeDatabase(QStringLiteral("probe"));
    return rows;
}

QString liveMachineRows;

} // namespace

// Once per process, before the first input and outside libFuzzer's limit of each input's
// time: copying and shrinking the databases takes seconds on a loaded machine.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::ensureApplication();
    SqlCipherDriver::registerAsQSqlite();
    copyDeliveredFiles();
    FUZZ_CHECK(DatabaseFileCheck::isDatabase(DatabaseFiles::live(QStringLiteral("sys.db")),
                                             QStringLiteral("sys.db"), kPassword));
    liveMachineRows = machineRows(DatabaseFiles::live(QStringLiteral("sys.db")));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString archive =
        FuzzSupport::writeScratchFile(QStringLiteral("backup.bak"), FuzzSupport::bytes(data, size));
    const QList<QByteArray> live = digests(&DatabaseFiles::live);
    const QList<QByteArray> staged = digests(&DatabaseFiles::staged);

    const bool accepted = RestoreArchive::stage(
        archive, FuzzSupport::scratch().filePath(QStringLiteral("dbbak")), kPassword);

    FUZZ_CHECK(digests(&DatabaseFiles::live) == live);
    if (!accepted) {
        FUZZ_CHECK(digests(&DatabaseFiles::staged) == staged);
        return 0;
    }
    for (const QString &name : DatabaseFiles::names())
        FUZZ_CHECK(DatabaseFileCheck::isDatabase(DatabaseFiles::staged(name), name, kPassword));
    FUZZ_CHECK(machineRows(DatabaseFiles::staged(QStringLiteral("sys.db"))) == liveMachineRows);
    return 0;
}
