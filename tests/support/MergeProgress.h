#pragma once

#include <core/engine/NumberListModel.h>

#include <QList>
#include <QObject>
#include <QPair>

// Runs the model's join of equal segments and returns every (maximum, current) pair of
// progress it reported, in order. For tests that link KOVCore.
inline QList<QPair<int, int>> recordMergeProgress(NumberListModel &model)
{
    QList<QPair<int, int>> pairs;
    int max = -1;
    QObject::connect(&model, &NumberListModel::optimizeProgressMaxUpdated,
                     [&max](int value) { max = value; });
    QObject::connect(&model, &NumberListModel::optimizeProgressCurrentUpdated,
                     [&](int current) { pairs.append(qMakePair(max, current)); });
    model.mergeSegment();
    return pairs;
}
