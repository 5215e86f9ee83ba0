#pragma once

#include <QMultiMap>
#include <QString>

class ListReply;

// The records of the self-selected service's list replies and how their values read.
class ReplyRows
{
public:
    // The records of a list reply; none, with the reply's memo written to the debug log under
    // name, when it failed.
    static QMultiMap<QString, QString> of(const ListReply &reply, const char *name);
    // Period texts: "%1天内" below 30 days, "1月内", "3月内", "半年内", else the number of days.
    static QString periodText(const QString &value);
};
