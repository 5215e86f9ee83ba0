#pragma once

#include "ChunkSegmentIndex_p.h"
#include "NumberBuildType.h"

#include <QList>
#include <QRegExp>
#include <QStringList>
#include <QStringView>
#include <QThread>
#include <QVector>

#include <atomic>

struct ImportChunk;
class ImportChunkQueue;

// One of the import's splitters: takes chunks until stopped, finds the numbers in each line
// and reports each chunk's numbers split into 7-digit segments (in order of first appearance)
// and 4-digit suffixes (in line order).
class ImportConsumer : public QThread
{
    Q_OBJECT

public:
    explicit ImportConsumer(ImportChunkQueue *queue);
    ~ImportConsumer() override;

    void setBuildType(NumberBuildType type);
    void abort();

    // A line of a number file holds a number when the whole line is 11 digits from
    // "13000000000" to "19999999999"; it is not trimmed.
    static bool isNumberLine(QStringView line);
    // Every number that NumberReg::getCellPhoneReg() finds in line, searching on behind each.
    QStringList extractNumbers(const QString &line);

    // After the run: the numbers found in the chunks of each input, by its place in the fetch
    // list (inputs past the end found none).
    QVector<qint64> numbersPerInput() const { return m_numbersPerInput; }

signals:
    void childTaskFinished(const QStringList &segments, const QList<QStringList> &numberslist);
    void threadDestroy();
    void bufferTaked();

protected:
    void run() override;

private:
    // The numbers of chunk; returns how many it found.
    int takeNumbers(const ImportChunk &chunk);
    // number: 11 ASCII digits.
    void addNumber(QStringView number);

    ImportChunkQueue *m_queue;
    QStringList m_segments;
    QList<QStringList> m_numbers;
    std::atomic_bool m_stop{false};
    NumberBuildType m_buildType = NumberBuildType(0);
    QRegExp m_cellPhoneReg;
    ChunkSegmentIndex m_chunkEntries;
    // One shared text per segment value: a new entry then costs no text of its own. The
    // texts are found through an open-addressing table of their positions, which stays in
    // the cache where a node per segment would not.
    ChunkSegmentIndex m_segmentTextPositions;
    QVector<QString> m_segmentTexts;
    // The list of one suffix per suffix value: after an import nearly every entry holds a
    // single number, and entries of equal content share one list instead of each allocating
    // its own (a second number added to an entry detaches it).
    QVector<QStringList> m_singleSuffixLists;
    QVector<qint64> m_numbersPerInput;
};
