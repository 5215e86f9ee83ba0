#pragma once

#include "kovcore_global.h"

#include <QList>
#include <QMultiMap>
#include <QStringList>
#include <QThread>

#include <atomic>

class NumberListModel;

// Fills segments with generated numbers in its own thread: every suffix 0000 to 9999 that at
// least one filter expression matches as a whole goes into each given segment, and the
// source's numbers follow. Nothing is merged, so a segment the source holds is listed twice.
//
// Construct with the model shown now, set the filters and segments, connect, then start().
// The source is only read, from the worker thread without a lock, so the caller leaves it
// alone until numberCreated(). The new model has no parent, lives in this object's thread and
// belongs to the receiver of numberCreated(). After abort() the run ends without
// numberCreated(); destroying a running generation aborts it and waits.
class KOVCORE_EXPORT NumberCreate : public QThread
{
    Q_OBJECT

public:
    // source: the model shown now, or null.
    explicit NumberCreate(NumberListModel *source);
    ~NumberCreate() override;

    // The 7-digit segments to fill, taken as they are.
    void setSegments(const QStringList &segments);
    // Expressions over the 4-digit suffix (default QRegExp syntax, case-sensitive); only those
    // under key 0 are used, and an invalid one matches nothing.
    void setFilters(const QMultiMap<int, QString> &filters);
    // Stored for callers that tell kinds of filters apart; the generation does not read it.
    void setFilterType(int type);
    // Any thread may call it.
    void abort();

    // Builds the new model from the generated lists and the source. run() calls it.
    void appendModel();

signals:
    void numberCreated(NumberListModel *newModel);
    void progressMaxUpdated(int max);
    void progressUpdated(int current);

protected:
    void run() override;

private:
    int m_filterType = 0;
    QStringList m_segments;
    QList<QStringList> m_generated;
    NumberListModel *m_source;
    NumberListModel *m_newModel = nullptr;
    QMultiMap<int, QString> m_filters;
    std::atomic_bool m_stop{false};
};
