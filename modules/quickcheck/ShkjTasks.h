#pragma once

#include <shared/common/TaskTexts.h>

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVector>

// The rows of the quick check's task tab, read from the local database: the user's queued
// uploads first (unless the filter leaves them out), then the check records, each row its texts
// by column as the table shows them, with a digest that tells a list from the one shown. A read
// touches no widget and keeps nothing but what it returns: it may run on a thread of its own.
class ShkjTasks
{
public:
    enum Column {
        IdColumn = 0,
        StateColumn = 1,
        FileColumn = 2,
        MemoColumn = 3,
        TotalColumn = 4,
        RealColumn = 5,
        TimeColumn = 6,
        SecondsColumn = 7,
        ViewColumn = 8,
        QuickStatColumn = 9,
        QuickListColumn = 10,
        ForecastStatColumn = 11,
        ForecastListColumn = 12,
        QueryCodeColumn = 13,
        ColumnCount = 14
    };

    // A task's kind and id, which refer to the task's texts.
    struct Key
    {
        QStringRef id;
        bool upload;

        bool operator==(const Key &other) const { return upload == other.upload && id == other.id; }
        friend uint qHash(const Key &key, uint seed) { return qHash(key.id, seed) ^ uint(key.upload); }
    };

    struct Task
    {
        // The raw value of each column; a record's real-number count is taken from its list.
        TaskTexts texts;
        // A record's seconds from its insertion to its end; an upload's percentage.
        double number = 0;
        bool upload = false;

        // An upload's file id and a record's id may read alike.
        Key key() const { return {texts.text(IdColumn), upload}; }
        // Uploads come before the records.
        int group() const { return upload ? 0 : 1; }
    };

    // The user's rows under a deal-status filter ("" all records; "0" with the uploads too).
    // On a reader's thread asked to stop (ListReader::stopAsked) it ends early, its rows dropped.
    static ShkjTasks read(const QString &userCode, const QString &status);

    // Neither an upload nor a record stored for the user, whatever the filter shows.
    bool nothingStored = true;
    QVector<Task> tasks;
    QByteArray digest;
};
