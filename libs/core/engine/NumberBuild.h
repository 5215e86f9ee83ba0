#pragma once

#include "kovcore_global.h"

#include <QList>
#include <QStringList>
#include <QThread>

#include <atomic>

class NumberListModel;

// Builds a new list from segments and suffix rules in its own thread: every suffix 0000 to
// 9999 that the expressions accept as a whole (all of them, relation 0; at least one,
// relation 1) goes into each given segment.
//
// Construct, call setList(), setRegList() and setRelation(), connect, then start(). The run
// reports 10000 progress steps (0 to 9999 against a maximum of 9999) and ends with
// numberBuilt(). The new model has no parent, lives in this object's thread and belongs to the
// receiver of numberBuilt(). After abort() a run in progress ends without numberBuilt();
// destroying a running build aborts it and waits.
class KOVCORE_EXPORT NumberBuild : public QThread
{
    Q_OBJECT

public:
    NumberBuild();
    ~NumberBuild() override;

    // The 7-digit segments of the new list, taken as they are.
    void setList(const QStringList &segments);
    // Expressions over the 4-digit suffix (default QRegExp syntax, case-sensitive); an invalid
    // one matches nothing.
    void setRegList(const QStringList &expressions);
    // 1: a suffix must match at least one expression (none pass an empty list); any other
    // value, 0 by default: it must match every one (all pass an empty list).
    void setRelation(int relation);

    // The two generation runs; run() calls the one of the relation.
    void buildByAnd();
    void buildByOr();
    // Builds the new model from the segments and the generated lists.
    void appendModel();

public slots:
    // Any thread may call it.
    void abort();

signals:
    void numberBuilt(NumberListModel *newModel);
    void progressMaxUpdated(int max);
    void progressUpdated(int i);

protected:
    void run() override;

private:
    // Tries every suffix in ascending order and hands the taken ones to every segment; true
    // unless stopped. takes(suffix, expressions) decides a suffix.
    template<typename Take>
    bool build(Take takes);
    // Builds the new model and emits numberBuilt().
    void finish();

    std::atomic_bool m_stop{false};
    int m_relation = 0;
    QStringList m_expressions;
    QStringList m_segments;
    QList<QStringList> m_generated;
    NumberListModel *m_newModel = nullptr;
};
