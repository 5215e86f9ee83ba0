#pragma once

#include <core/engine/NumberListModel.h>

#include <QList>
#include <QStringList>

// A model of these numbers, one segment entry each, in this order.
inline NumberListModel *modelOf(const QStringList &list)
{
    QStringList segments;
    QList<QStringList> suffixes;
    for (const QString &number : list) {
        segments.append(number.left(7));
        suffixes.append({number.mid(7)});
    }
    auto *model = new NumberListModel;
    model->setNumberList(segments, suffixes);
    return model;
}
