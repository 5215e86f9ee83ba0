#pragma once

#include "ReplyValue.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

// Picks the parameters a reply keeps from the members of its text other than the reply's
// own: those of the given names (exact case), each as text; of a name given twice the later.
class ReplyParams
{
public:
    static QMap<QString, QString> pick(const QVector<ReplyValue::Member> &members,
                                       const QStringList &names);
};
