#pragma once

#include <SoapTestServer.h>

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

#include <QMap>
#include <QString>
#include <QStringList>

class SyncWorker;

// One check module's row of the sync pass test (tst_SyncWorker.cpp): its lists, its task
// tables and its owner of rows (a provider's client id, or a user). Each module's row source
// defines these for its own AutoSyncData.
namespace SyncRow {

using Row = QMap<QString, QString>;

extern const QString UserCode;
// Empty: the module has no client ids.
extern const QString ClientId;
// The login key the calls carry.
extern const QString LoginKey;
// The calls of a pass: the running list, then the finished list.
extern const QString RunningMethod;
extern const QString FinishedMethod;
// The table of the finished tasks ("user.<name>").
extern const QString FinishedTable;
// The owner of rows whose tasks another worker keeps (another provider or user).
extern const QString OtherOwner;
// A module whose uploaded rows are not this module's.
extern const QString OtherModuleId;
// The finished record's field that says the result is delivered ("1").
extern const QString DeliveredField;
// The running record's field read back by dealingText(), and the finished one's by finishedText().
extern const QString DealingTextField;
extern const QString FinishedTextField;
// The debug line of a pass that finds nothing to do; empty when the module writes none.
extern const QString QuietLine;
// The debug line of a list not stored for its code below 0: %1 its method, %2 its code and
// memo ("-10002 \"参数无效或非法的数据格式\""); empty when the module writes none.
extern const QString RefusalLine;
extern const QString DestroyedLine;
// Whether an abort during the finished fetch still reports the stored running list.
extern const bool ReportsRunningListOnAbort;

Row account();
// The arguments of the running and the finished call.
Row runningArguments();
Row finishedArguments();
// What a pass takes nothing with: the account map and the client id.
struct Incomplete
{
    QString name;
    Row account;
    QString clientId;
};
QList<Incomplete> incompleteInputs();

// Empties the task tables, points the worker's client at the server and answers both
// lists empty.
bool reset(SoapTestServer &server);
// A worker of the module for the client id ClientId, handed account.
SyncWorker *makeWorker(const Row &account);
// Gives the worker another client id; nothing for a module without client ids.
void setClientId(SyncWorker &worker, const QString &clientId);

// A list reply of the service: a record per task id, with fields.
QString listReply(const QStringList &taskIds, const Row &fields = {});
// The empty list.
QString emptyReply();

// Local rows; owner empty: this worker's.
void addRunning(const QString &taskId, const QString &owner = QString());
void addFinished(const QString &taskId, const QString &delivered, const QString &owner = QString());
int addUploaded(const QString &serverId, const QString &owner = QString(), const QString &module = QString());
int addQueued();
void setCachePath(const QString &taskId, const QString &path);
QStringList runningIds(const QString &owner = QString());
QStringList finishedIds(const QString &owner = QString());
QString dealingText(const QString &taskId);
QString finishedText(const QString &taskId);

// The first column of the rows a query with one bound value selects, in order.
inline QStringList firstColumn(const QString &sql, const QString &value)
{
    QStringList found;
    QSqlQuery query(QSqlDatabase::database());
    query.prepare(sql);
    query.addBindValue(value);
    query.exec();
    while (query.next())
        found << query.value(0).toString();
    return found;
}

} // namespace SyncRow
