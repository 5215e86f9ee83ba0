#include "ShkjTasks.h"

#include "constants.h"

#include <database/KOVDataBase.h>
#include <database/RowMapReader.h>
#include <database/ShkjDB.h>
#include <shared/common/ListDigest.h>

#include <QDateTime>
#include <QStringList>

using namespace RiddleConstants;

namespace {

// The keys of each column for an upload row and for a record row; an upload has no query code.
const QStringList &uploadKeys()
{
    static const QStringList keys{"fileid", "uploadstate", "filename", "memo", "hmzs", "shzs", "srvrtime",
                                  "percent", "opt", "filepath", "rtnmsg", "rtndetail", "optstatus", QString()};
    return keys;
}

const QStringList &recordKeys()
{
    static const QStringList keys{"ltfid", "dealstatus", "detail", "memo", "hmzs", "shzs", "inserttime",
                                  "finishtime", "opt", "ltf_tj", "ltf_list", "forecast_tj", "forecast_list", "uqrycode"};
    return keys;
}

// A time as the service writes it ("yyyy-MM-dd hh:mm:ss"), read by hand as a clock time without
// a time zone: a row shows the seconds between two of them, and Qt's parser and local times
// look the zone up each time.
QDateTime clockTime(const QString &text)
{
    const QLatin1String shape("0000-00-00 00:00:00");
    if (text.size() != shape.size())
        return QDateTime();
    for (int i = 0; i < shape.size(); ++i) {
        const bool digit = text.at(i) >= QLatin1Char('0') && text.at(i) <= QLatin1Char('9');
        if (shape.at(i) == QLatin1Char('0') ? !digit : text.at(i) != shape.at(i))
            return QDateTime();
    }
    const auto number = [&text](int at, int length) { return text.midRef(at, length).toInt(); };
    const QDate date(number(0, 4), number(5, 2), number(8, 2));
    const QTime time(number(11, 2), number(14, 2), number(17, 2));
    return date.isValid() && time.isValid() ? QDateTime(date, time, Qt::UTC) : QDateTime();
}

void readRows(const QMultiMap<QString, QString> &rows, bool upload, QVector<ShkjTasks::Task> *tasks)
{
    const RowMapReader reader(rows);
    const QStringList &keys = upload ? uploadKeys() : recordKeys();
    tasks->reserve(tasks->size() + reader.rowCount());
    for (int i = 0; i < reader.rowCount(); ++i) {
        ShkjTasks::Task task;
        task.upload = upload;
        task.values.reserve(keys.size());
        for (const QString &key : keys)
            task.values << (key.isEmpty() ? QString() : reader.value(key, i));
        if (upload) {
            task.number = task.values.at(ShkjTasks::SecondsColumn).toDouble();
        } else {
            const QStringList fields = task.values.at(ShkjTasks::QuickListColumn).split(QLatin1Char(','));
            task.values[ShkjTasks::RealColumn] = QString::number(fields.size() >= 3 ? fields.at(2).toInt() : 0);
            const QDateTime start = clockTime(task.values.at(ShkjTasks::TimeColumn));
            const QDateTime end = clockTime(task.values.at(ShkjTasks::SecondsColumn));
            task.number = start.isValid() && end.isValid() ? start.msecsTo(end) / 1000 : 0;
        }
        tasks->append(std::move(task));
    }
}

} // namespace

ShkjTasks ShkjTasks::read(const QString &userCode, const QString &status)
{
    const QMultiMap<QString, QString> uploads =
        KOVDataBase::getAllUpload(QLatin1String(ModuleId), QString(QLatin1String(ClientId)), userCode);
    const QMultiMap<QString, QString> records = ShkjDB::getShkjCheckInfos(userCode, status);
    ShkjTasks list;
    list.nothingStored = uploads.isEmpty() && records.isEmpty();
    if (list.nothingStored)
        return list;
    ListDigest digest;
    digest.add(status);
    digest.add(uploads);
    digest.add(records);
    list.digest = digest.result();
    if (status.isEmpty() || status == QLatin1String("0"))
        readRows(uploads, true, &list.tasks);
    readRows(records, false, &list.tasks);
    return list;
}
