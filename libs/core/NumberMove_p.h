#pragma once

#include "NumberMoveType.h"

#include <QList>
#include <QRegExp>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <vector>

// One batch of segments of a NumberMoveProxy run, split in its own thread into what stays and
// what moves. Reports once, with childTaskFinished(), unless stopped before its batch is done.
// Configured before start(); shares no data with other batches.
class NumberMove : public QThread
{
    Q_OBJECT

public:
    NumberMove(const QStringList &segments, const QList<QStringList> &numbers,
               NumberMoveType type);
    ~NumberMove() override;

    void setRange(const QString &low, const QString &high);
    // Copies the expressions: a QRegExp keeps its last match, so each batch tests with its own.
    void setRegexpList(const QList<QRegExp> &expressions);
    // Ends the batch before its next segment, without a report; any thread may call it.
    void abort();

    // The moves; run() calls the one of the type.
    void moveAll();
    void moveByRegexp();
    void moveByRange();

signals:
    // What stays and what moves, segments with their suffix lists, in batch order.
    void childTaskFinished(const QStringList &sourceSegments,
                           const QList<QStringList> &sourceNumbers,
                           const QStringList &destSegments, const QList<QStringList> &destNumbers);

protected:
    void run() override;

private:
    enum class EntryVerdict { Stays, Moves, Mixed };

    // Moves the numbers that passes(segment, suffix) accepts, keeping order, and drops the
    // segments left without numbers on both sides; whole(segment, suffixes) may decide an
    // entry at once. False when stopped.
    template<typename Whole, typename Test>
    bool moveWhere(Whole whole, Test passes);

    QList<QStringList> m_sourceNumbers;
    QStringList m_sourceSegments;
    QList<QStringList> m_destNumbers;
    QStringList m_destSegments;
    NumberMoveType m_moveType;
    std::atomic_bool m_stop{false};
    QString m_rangeLow;
    QString m_rangeHigh;
    QList<QRegExp> m_expressions;
};
