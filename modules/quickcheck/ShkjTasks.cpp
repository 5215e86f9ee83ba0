#include "ShkjTasks.h"

#include "constants.h"

#include <database/KOVDataBase.h>
#include <database/RowMapReader.h>
#include <database/ShkjDB.h>
#include <shared/common/ListDigest.h>
#include <shared/common/ListReader.h>

#include <QDateTime>
#include <QStringList>

#include <tuple>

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
QDateTime clockTime(const QStringRef &text)
{
    const QLatin1String shape("0000-00-00 00:00:00");
    if (text.size() != shape.size())
        return QDateTime();
    for (int i = 0; i < shape.size(); ++i) {
        const bool digit = text.at(i) >= QLatin1Char('0') && text.at(i) <= QLatin1Char('9');
        if (shape.at(i) == QLatin1Char('0') ? !digit : text.at(i) != shape.at(i))
            return QDateTime();
    }
    const auto number = [&text](int at, int length) { return text.mid(at, length).toInt(); };
    const QDate date(number(0, 4), number(5, 2), number(8, 2));
    const QTime time(number(11, 2), number(14, 2), number(17, 2));
    return date.isValid() && time.isValid() ? QDateTime(date, time, Qt::UTC) : QDateTime();
}

// A record's real-number count: the third field of its quick check's list, 0 without one.
QString realCount(const QString &list)
{
    const QVector<QStringRef> fields = list.splitRef(QLatin1Char(','));
    return QString::number(fields.size() >= 3 ? fields.at(2).toInt() : 0);
}

} // namespace

ShkjTasks ShkjTasks::read(const QString &userCode, const QString &status)
{
    const QMultiMap<QString, QString> uploads =
        KOVDataBase::getAllUpload(QLatin1String(ModuleId), QString(QLatin1String(ClientId)), userCode);
    ShkjTasks list;
    if (ListReader::stopAsked())
        return list;
    QMultiMap<QString, QString> records = ShkjDB::getShkjCheckInfos(userCode, status);
    list.nothingStored = uploads.isEmpty() && records.isEmpty();
    if (list.nothingStored)
        return list;
    ListDigest digest;
    digest.add(status);
    digest.add(uploads);
    digest.add(records);
    list.digest = digest.result();
    const bool withUploads = status.isEmpty() || status == QLatin1String("0");
    RowMapReader uploadRows(withUploads ? uploads : QMultiMap<QString, QString>());
    RowMapReader recordRows(records);
    if (TaskTexts::gather(uploadRows, uploadKeys()) && TaskTexts::gather(recordRows, recordKeys())) {
        const int uploadCount = uploadRows.rowCount();
        const QVector<TaskTexts> texts =
            TaskTexts::pack(uploadCount + recordRows.rowCount(), ColumnCount, [&](int task, int column) {
                if (task < uploadCount) {
                    const QString &key = uploadKeys().at(column);
                    return key.isEmpty() ? QString() : uploadRows.value(key, task);
                }
                const int record = task - uploadCount;
                if (column == RealColumn)
                    return realCount(recordRows.value(recordKeys().at(QuickListColumn), record));
                return recordRows.value(recordKeys().at(column), record);
            });
        list.tasks.resize(texts.size());
        for (int i = 0; i < texts.size() && !ListReader::stopAsked(i); ++i) {
            Task &task = list.tasks[i];
            task.texts = texts.at(i);
            task.upload = i < uploadCount;
            if (task.upload) {
                task.number = task.texts.text(SecondsColumn).toDouble();
            } else {
                const QDateTime start = clockTime(task.texts.text(TimeColumn));
                const QDateTime end = clockTime(task.texts.text(SecondsColumn));
                task.number = start.isValid() && end.isValid() ? start.msecsTo(end) / 1000 : 0;
            }
        }
    }
    // The records, a text each, are freed aside (ListReader::releaseAside): the tasks keep their
    // own texts.
    ListReader::releaseAside(std::make_tuple(std::move(records), std::move(recordRows), std::move(uploadRows)));
    if (ListReader::stopAsked())
        list.tasks.clear();
    return list;
}
