#pragma once

#include "NumberMoveType.h"
#include "NumberPatternFilter_p.h"
#include "SegmentRecords_p.h"

#include <QList>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <memory>
#include <vector>

// One batch of entries of a NumberMoveProxy run, split in its own thread into what stays and
// what moves. Reports once, with childTaskFinished(), unless stopped before its batch is done.
// Configured before start(); reads its entries of the run's lists and changes nothing in them.
class NumberMove : public QThread
{
    Q_OBJECT

public:
    // The batch: entries first .. first + count - 1 of segments and numbers.
    NumberMove(const QStringList &segments, const QList<QStringList> &numbers, int first,
               int count, NumberMoveType type);
    ~NumberMove() override;

    void setRange(const QString &low, const QString &high);
    // The test of NumberMoveByRegexp, copied: each batch tests with its own.
    void setFilter(const NumberPatternFilter &filter);
    // Ends the batch before its next entry, without a report; any thread may call it.
    void abort();

    // The moves; run() calls the one of the type.
    void moveAll();
    void moveByRegexp();
    void moveByRange();

signals:
    // What stays and what moves, segments with their suffix lists, in batch order. The batch
    // keeps none of the lists afterwards, so a receiver's copies are its own.
    void childTaskFinished(const QStringList &sourceSegments,
                           const QList<QStringList> &sourceNumbers,
                           const QStringList &destSegments, const QList<QStringList> &destNumbers);

protected:
    void run() override;

private:
    // Moves the numbers that passes(verdict, segment, suffix) accepts, keeping order, and drops
    // the entries left without numbers on both sides; verdictOf(segment) is taken once per
    // segment. A list that moves or stays whole is handed on as it is. False when stopped.
    template<typename Verdict, typename Passes>
    bool moveWhere(Verdict verdictOf, Passes passes);
    // What the batch knows of segment: its text, held by this batch alone (the lists the batch
    // builds count references to it on this thread only), and verdictOf(segment).
    template<typename Verdict>
    const SegmentRecords::Record &segmentOf(const QString &segment, Verdict verdictOf);
    // The batch's own text of a suffix.
    const QString &suffixText(const QString &suffix);
    void report();

    const QStringList m_segments;
    const QList<QStringList> m_numbers;
    const int m_first;
    const int m_count;
    QList<QStringList> m_sourceNumbers;
    QStringList m_sourceSegments;
    QList<QStringList> m_destNumbers;
    QStringList m_destSegments;
    NumberMoveType m_moveType;
    std::atomic_bool m_stop{false};
    QString m_rangeLow;
    QString m_rangeHigh;
    std::unique_ptr<NumberPatternFilter> m_filter;
    // Segments of 7 ASCII digits by value; any other in m_oddSegment, for one entry.
    SegmentRecords m_knownSegments;
    SegmentRecords::Record m_oddSegment;
    std::vector<QString> m_suffixTexts;
    std::vector<bool> m_passed;
};
