/*
 * Compares or joins number files on its own thread: run() creates a working folder, dispatches on
 * the type, and each path ends in endRun(), which keeps or takes back the written files before the
 * result signal goes out. A comparison first tries ValueSides, which reads both models as sorted
 * 7+4-digit values, and falls back to TextSides for other number forms. Both feed one
 * writeComparison template that calls writeCommon, writeFirstRest and writeSecondRest per segment.
 * Each result file is opened in the working folder, filled by writeSegments between m_stop checks
 * and published by closeResult, while m_failedPath and m_stopped carry the outcome to endRun.
 */
#include "FileCompare.h"

#include "NumberDigits_p.h"
#include "NumberListModel.h"
#include "NumberTextFile_p.h"
#include "SortedNumbers_p.h"
#include "WorkingFolder_p.h"

#include <base/DebugLine.h>
#include <base/FileNameLimit.h>

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <vector>

namespace {

// The join reports progress every this many numbers.
constexpr int kIntegrateProgressStep = 100000;

// Maps done of total onto the band offset..offset+weight: done 5 of total 10, with weight 30 and
// offset 20, gives 5*30/10+20 = 35. total must be positive.
int progressValue(int done, int weight, int total, int offset = 0)
{
    return int(double(done) * weight / total + offset);
}

// After this, each suffix is written once, and the two-pointer walk in writeCommon can rely on
// ascending order.
void sortUnique(QStringList &suffixes)
{
    std::sort(suffixes.begin(), suffixes.end());
    suffixes.erase(std::unique(suffixes.begin(), suffixes.end()), suffixes.end());
}

// The two files taken apart by segment text, for numbers of any form: both models' segments
// are merged; a segment the first shares with the second is split into common suffixes and each
// side's rest when its common part is written, and what is left is written sorted, once each.
class TextSides
{
public:
    // mergeSegment() runs before the lists are taken, so the lists reflect the merged segments,
    // and the caller's models are left changed.
    TextSides(NumberListModel &first, NumberListModel &second)
    {
        first.mergeSegment();
        second.mergeSegment();
        m_firstSegments = first.getSegments();
        m_firstNumbers = first.getNumbers();
        m_secondSegments = second.getSegments();
        m_secondNumbers = second.getNumbers();
    }

    // The shorter of the two lists bounds the index, so a length mismatch never reads past either
    // list.
    int firstCount() const { return qMin(m_firstSegments.size(), m_firstNumbers.size()); }
    int secondCount() const { return qMin(m_secondSegments.size(), m_secondNumbers.size()); }

    // The merged segments ascend, so the second's are searched by halving.
    void writeCommon(NumberTextFile &file, int i)
    {
        const QString &segment = m_firstSegments.at(i);
        const auto secondBegin = m_secondSegments.cbegin();
        const auto secondEnd = secondBegin + secondCount();
        const auto found = std::lower_bound(secondBegin, secondEnd, segment);
        // lower_bound gives the first segment not below this one, and it is a match only if it
        // compares equal.
        if (found == secondEnd || *found != segment)
            return;
        // These are references into the stored lists: the swaps at the end leave only each side's
        // rest in them, so the later rest passes skip the common numbers.
        QStringList &first = m_firstNumbers[i];
        QStringList &second = m_secondNumbers[int(found - secondBegin)];
        sortUnique(first);
        sortUnique(second);
        QStringList firstRest;
        QStringList secondRest;
        int a = 0;
        int b = 0;
        // In this merge of two sorted, repeat-free lists, equal suffixes are common, and the
        // smaller one goes to its own side's rest. For example, first {01,03,05} and second
        // {03,04} give 01 to the first rest, write 03, and give 04 to the second rest; 05 is
        // handled after the loop.
        while (a < first.size() && b < second.size()) {
            const int order = QString::compare(first.at(a), second.at(b));
            if (order == 0) {
                file.writeLine(segment, first.at(a));
                ++a;
                ++b;
            } else if (order < 0) {
                firstRest.append(first.at(a++));
            } else {
                secondRest.append(second.at(b++));
            }
        }
        // Whatever one list holds past the other's end cannot be common.
        firstRest += first.mid(a);
        secondRest += second.mid(b);
        first.swap(firstRest);
        second.swap(secondRest);
    }
    void writeFirstRest(NumberTextFile &file, int i)
    {
        writeRest(file, m_firstSegments.at(i), m_firstNumbers[i]);
    }
    void writeSecondRest(NumberTextFile &file, int i)
    {
        writeRest(file, m_secondSegments.at(i), m_secondNumbers[i]);
    }

private:
    static void writeRest(NumberTextFile &file, const QString &segment, QStringList &suffixes)
    {
        // The second side's segments that the first lacks were never sorted by writeCommon, so
        // they are sorted here.
        sortUnique(suffixes);
        for (const QString &suffix : qAsConst(suffixes))
            file.writeLine(segment, suffix);
    }

    QStringList m_firstSegments;
    QList<QStringList> m_firstNumbers;
    QStringList m_secondSegments;
    QList<QStringList> m_secondNumbers;
};

// The two files taken apart as sorted values, for numbers of 7 and 4 ASCII digits (every
// imported file's): the common numbers and each side's rest of a segment come from one walk
// over both sorted ranges, and each line is written from digit tables, with no text per
// number and nothing changed in the models.
class ValueSides
{
public:
    // False when a model holds a number of another form.
    bool read(const NumberListModel &first, const NumberListModel &second)
    {
        // SortedNumbers::read fails on numbers of another form, and compareFiles then uses
        // TextSides.
        if (!m_first.read(first) || !m_second.read(second))
            return false;
        m_firstStarts = segmentStarts(m_first);
        m_secondStarts = segmentStarts(m_second);
        m_firstInSecond = positionsIn(m_first.segments(), m_second.segments());
        m_secondInFirst = positionsIn(m_second.segments(), m_first.segments());
        // This table holds each suffix value's zero-padded digits, filled from the last position,
        // so no text is built per number. With a suffix length of 4, the value 42 gives 0, 0, 4,
        // 2.
        for (int value = 0; value < NumberDigits::kSuffixValues; ++value) {
            for (int i = NumberDigits::kSuffixLength - 1, rest = value; i >= 0; --i, rest /= 10)
                m_suffixDigits[size_t(value)][size_t(i)] = QLatin1Char(char('0' + rest % 10));
        }
        return true;
    }

    int firstCount() const { return int(m_first.segments().size()); }
    int secondCount() const { return int(m_second.segments().size()); }

    void writeCommon(NumberTextFile &file, int i)
    {
        // -1 means the second file lacks the segment, so nothing is common.
        const int j = m_firstInSecond[size_t(i)];
        if (j < 0)
            return;
        walk(file, m_first, m_firstStarts, i, m_second, m_secondStarts, j, true);
    }
    void writeFirstRest(NumberTextFile &file, int i)
    {
        // With j at -1, walk() has an empty other range, so every value of the segment counts as
        // unshared and is written.
        walk(file, m_first, m_firstStarts, i, m_second, m_secondStarts,
             m_firstInSecond[size_t(i)], false);
    }
    void writeSecondRest(NumberTextFile &file, int i)
    {
        walk(file, m_second, m_secondStarts, i, m_first, m_firstStarts,
             m_secondInFirst[size_t(i)], false);
    }

private:
    // starts[i] .. starts[i + 1]: the values of segment i of numbers.
    static std::vector<int> segmentStarts(const SortedNumbers &numbers)
    {
        const std::vector<qint64> &values = numbers.values();
        std::vector<int> starts;
        starts.reserve(numbers.segments().size() + 1);
        size_t at = 0;
        // Each value's segment is value / kSuffixValues. Because the values ascend in segment
        // order, each segment's values form one contiguous run.
        for (const int segment : numbers.segments()) {
            starts.push_back(int(at));
            while (at < values.size() && values[at] / NumberDigits::kSuffixValues == segment)
                ++at;
        }
        starts.push_back(int(at));
        return starts;
    }
    // For each segment of these, its position among others, or -1.
    static std::vector<int> positionsIn(const std::vector<int> &these, const std::vector<int> &others)
    {
        std::vector<int> positions;
        positions.reserve(these.size());
        // This relies on both lists ascending: j never moves back, so one pass finds every match.
        // For example, these {3,5,9} and others {1,5,9} give {-1,1,2}.
        size_t j = 0;
        for (const int segment : these) {
            while (j < others.size() && others[j] < segment)
                ++j;
            positions.push_back(j < others.size() && others[j] == segment ? int(j) : -1);
        }
        return positions;
    }

    // Writes the numbers of segment i of these that others' segment j holds too (common), or
    // that it lacks; j < 0 when others lack the segment.
    void walk(NumberTextFile &file, const SortedNumbers &these, const std::vector<int> &starts,
              int i, const SortedNumbers &others, const std::vector<int> &otherStarts, int j,
              bool common)
    {
        const qint64 *a = these.values().data() + starts[size_t(i)];
        const qint64 *const aEnd = these.values().data() + starts[size_t(i) + 1];
        // Null pointers make b equal bEnd from the start, so nothing is shared.
        const qint64 *b = j < 0 ? nullptr : others.values().data() + otherStarts[size_t(j)];
        const qint64 *const bEnd = j < 0 ? nullptr : others.values().data() + otherStarts[size_t(j) + 1];
        const int segment = these.segments()[size_t(i)];
        m_lines.resize(int(aEnd - a) * kLineLength);
        QChar *out = m_lines.data();
        QChar segmentDigits[NumberDigits::kSegmentLength];
        for (int k = NumberDigits::kSegmentLength - 1, rest = segment; k >= 0; --k, rest /= 10)
            segmentDigits[k] = QLatin1Char(char('0' + rest % 10));
        for (; a != aEnd; ++a) {
            // Both ranges ascend, so b only moves forward and stops at the first value not below
            // *a, which makes shared an exact membership test.
            while (b != bEnd && *b < *a)
                ++b;
            const bool shared = b != bEnd && *b == *a;
            // common selects the shared values; otherwise only the unshared values are written.
            if (shared != common)
                continue;
            std::copy(segmentDigits, segmentDigits + NumberDigits::kSegmentLength, out);
            const auto &suffix = m_suffixDigits[size_t(*a % NumberDigits::kSuffixValues)];
            std::copy(suffix.cbegin(), suffix.cend(), out + NumberDigits::kSegmentLength);
            out[kLineLength - 2] = QLatin1Char('\r');
            out[kLineLength - 1] = QLatin1Char('\n');
            out += kLineLength;
        }
        m_lines.resize(int(out - m_lines.data()));
        file.write(m_lines);
    }

    // For a 7-digit segment and a 4-digit suffix this gives 7+4+2 = 13 characters, counting
    // "\r\n".
    static constexpr int kLineLength = NumberDigits::kSegmentLength + NumberDigits::kSuffixLength + 2;

    SortedNumbers m_first;
    SortedNumbers m_second;
    std::vector<int> m_firstStarts;
    std::vector<int> m_secondStarts;
    std::vector<int> m_firstInSecond;
    std::vector<int> m_secondInFirst;
    std::array<std::array<QChar, NumberDigits::kSuffixLength>, NumberDigits::kSuffixValues>
        m_suffixDigits;
    QString m_lines;
};

} // namespace

FileCompare::FileCompare(const QStringList &files, FileCompareType type)
    : m_files(files)
    , m_type(type)
{
    // A join has a single phase, so it takes the whole 0..100 progress range; the default weights
    // 20, 30 and 50 also add up to 100.
    if (type == FileCompareIntegrate)
        m_weight1 = 100;
}

FileCompare::~FileCompare()
{
    // Waiting ensures that run() has ended before the members it uses are destroyed.
    abort();
    wait();
    DebugLine::write(QStringLiteral("FileCompare Destroyed."));
}

void FileCompare::setModel(const QList<NumberListModel *> &models)
{
    m_models = models;
}

void FileCompare::setExportDir(const QString &dir)
{
    m_exportDir = dir;
}

void FileCompare::abort()
{
    // The flag is atomic because the run thread reads it before each segment.
    m_stop = true;
}

void FileCompare::run()
{
    // Each run gets a fresh working folder in the export folder, and endRun() releases it.
    m_work = std::make_unique<WorkingFolder>(m_exportDir);
    switch (m_type) {
    case FileCompareIntoTwoFiles:
        export2File();
        break;
    case FileCompareIntoThreeFiles:
        export3File();
        break;
    case FileCompareIntegrate:
        integrateFile();
        break;
    }
}

void FileCompare::export2File()
{
    // endRun() goes first so that the list is final (empty after a stop or failure) and
    // fileRenamed() and fileWriteFailed() precede the result signal.
    endRun(compareFiles(false));
    emit fileCompared(m_resultList);
}

void FileCompare::export3File()
{
    endRun(compareFiles(true));
    emit fileCompared(m_resultList);
}

void FileCompare::integrateFile()
{
    endRun(integrate());
    emit fileIntegrated(m_resultList);
}

bool FileCompare::compareFiles(bool remainderPerFile)
{
    emit progressMaxUpdated(100);
    // The callers always give two files; anything less compares nothing.
    if (m_models.size() < 2 || m_files.size() < 2)
        return true;
    NumberListModel *const firstModel = m_models.at(0);
    NumberListModel *const secondModel = m_models.at(1);
    ValueSides values;
    // ValueSides is tried first because it leaves the models unchanged, while TextSides merges
    // their segments.
    if (values.read(*firstModel, *secondModel))
        return writeComparison(values, remainderPerFile);
    TextSides texts(*firstModel, *secondModel);
    return writeComparison(texts, remainderPerFile);
}

template<typename Sides>
bool FileCompare::writeComparison(Sides &sides, bool remainderPerFile)
{
    const int firstCount = sides.firstCount();
    const int secondCount = sides.secondCount();
    const QString firstBase = QFileInfo(m_files.at(0)).baseName();
    // This stays non-const because a same-named second file gets a suffix below.
    QString secondBase = QFileInfo(m_files.at(1)).baseName();
    const QString bothBase = firstBase + QLatin1Char('_') + secondBase;
    // The lambdas bind sides so that writeSegments can take any callable of (file, index).
    const auto common = [&sides](NumberTextFile &file, int i) { sides.writeCommon(file, i); };
    const auto firstRest = [&sides](NumberTextFile &file, int i) {
        sides.writeFirstRest(file, i);
    };
    const auto secondRest = [&sides](NumberTextFile &file, int i) {
        sides.writeSecondRest(file, i);
    };

    const QString commonPath = resultPath(bothBase + QStringLiteral("_交集_.txt"));
    NumberTextFile commonFile(m_work->newFile());
    if (!openResult(commonFile, commonPath))
        return false;
    // This pass runs over the first side's segments only, since a segment the first lacks shares
    // nothing. It must come before the rest passes because, for TextSides, it leaves each matched
    // segment holding only its rest.
    if (!writeSegments(commonFile, firstCount, common, m_weight1, 0))
        return stopped(commonFile);
    if (!closeResult(commonFile, commonPath))
        return false;

    // With the default weights, the progress bands are common 0–20, first rest 20–50 and second
    // rest 50–100.
    const int secondOffset = m_weight1 + m_weight2;
    if (!remainderPerFile) {
        const QString restPath = resultPath(bothBase + QStringLiteral("_去除交集_.txt"));
        NumberTextFile rest(m_work->newFile());
        if (!openResult(rest, restPath))
            return false;
        if (!writeSegments(rest, firstCount, firstRest, m_weight2, m_weight1)
            || !writeSegments(rest, secondCount, secondRest, m_weight3, secondOffset))
            return stopped(rest);
        if (!closeResult(rest, restPath))
            return false;
    } else {
        // Two files of one name in different folders: the second remainder must not replace
        // the first.
        if (secondBase == firstBase)
            secondBase += QStringLiteral("_2");
        const QString firstRestPath = resultPath(firstBase + QStringLiteral("_去除交集_.txt"));
        NumberTextFile firstRestFile(m_work->newFile());
        if (!openResult(firstRestFile, firstRestPath))
            return false;
        if (!writeSegments(firstRestFile, firstCount, firstRest, m_weight2, m_weight1))
            return stopped(firstRestFile);
        if (!closeResult(firstRestFile, firstRestPath))
            return false;
        const QString secondRestPath = resultPath(secondBase + QStringLiteral("_去除交集_.txt"));
        NumberTextFile secondRestFile(m_work->newFile());
        if (!openResult(secondRestFile, secondRestPath))
            return false;
        if (!writeSegments(secondRestFile, secondCount, secondRest, m_weight3, secondOffset))
            return stopped(secondRestFile);
        if (!closeResult(secondRestFile, secondRestPath))
            return false;
    }
    // This reaches 100 even when a side had no segments and its band emitted nothing.
    emit progressUpdated(100);
    return true;
}

template<typename Write>
bool FileCompare::writeSegments(NumberTextFile &file, int count, Write write, int weight,
                                int offset)
{
    for (int i = 0; i < count; ++i) {
        // The stop is checked between segments only, so a segment that has started is finished
        // first.
        if (m_stop)
            return false;
        // Segment i counts as done before it is written: i=0 of 4, with weight 30 and offset 20,
        // gives 1*30/4+20 = 27.
        emit progressUpdated(progressValue(i + 1, weight, count, offset));
        write(file, i);
    }
    return true;
}

bool FileCompare::integrate()
{
    emit progressMaxUpdated(100);
    const QString joinedPath = resultPath(QStringLiteral("整合后文件.txt"));
    NumberTextFile joined(m_work->newFile());
    if (!openResult(joined, joinedPath))
        return false;
    // The total is counted up front so that progress is a share of all numbers across models.
    qint64 total = 0;
    for (const NumberListModel *model : qAsConst(m_models))
        total += model->getCount();

    qint64 written = 0;
    for (const NumberListModel *model : qAsConst(m_models)) {
        const QStringList segments = model->getSegments();
        const QList<QStringList> numbers = model->getNumbers();
        const int count = qMin(segments.size(), numbers.size());
        for (int i = 0; i < count; ++i) {
            if (m_stop)
                return stopped(joined);
            const QString &segment = segments.at(i);
            for (const QString &suffix : numbers.at(i)) {
                joined.writeLine(segment, suffix);
                ++written;
                // Emitting every kIntegrateProgressStep numbers and at the last keeps the signals
                // few: written 200000 of 500000 gives 40.
                if (written % kIntegrateProgressStep == 0 || written == total)
                    emit progressUpdated(int(double(written) * m_weight1 / total));
            }
        }
    }
    if (!closeResult(joined, joinedPath))
        return false;
    // This covers a join without numbers, where the loop emitted nothing.
    emit progressUpdated(100);
    return true;
}

QString FileCompare::resultPath(const QString &name) const
{
    // Qt accepts '/' on every platform; native separators are used only in the user message.
    return m_exportDir + QLatin1Char('/') + name;
}

bool FileCompare::openResult(NumberTextFile &file, const QString &path)
{
    if (file.open())
        return true;
    // The path is recorded so that endRun() can name it in the failure message.
    m_failedPath = path;
    return false;
}

bool FileCompare::closeResult(NumberTextFile &file, const QString &path)
{
    // The name is kept only if the close succeeded and publish() moved the file to its final path;
    // a file that was not written whole is discarded instead.
    if (file.close() && m_work->publish(file.path(), path, file.digest())) {
        m_resultList.append(path);
        return true;
    }
    file.discard();
    m_failedPath = path;
    return false;
}

bool FileCompare::stopped(NumberTextFile &file)
{
    // The working file of a stopped run is removed, and true tells callers that a false return
    // means a write failure rather than a stop.
    file.discard();
    m_stopped = true;
    return true;
}

void FileCompare::endRun(bool written)
{
    // A stopped or failed run holds part of the result: none of its files stays, and the files
    // they replaced return.
    if (m_stopped || !written) {
        // undo() removes the run's files and puts back the files they replaced.
        m_work->undo();
        m_resultList.clear();
    } else if (!m_work->settle()) {
        // Results that the next task would take back are none.
        written = false;
        m_failedPath = m_exportDir;
        m_resultList.clear();
    }
    // The list is taken before reset() destroys the working folder object.
    const QStringList movedAside = m_work->movedAside();
    m_work.reset();
    for (const QString &message : movedAside)
        emit fileRenamed(message);
    if (!written) {
        // A name or path beyond the file system's limit is given as the cause, ahead of the failed
        // path.
        const QString cause = FileNameLimit::exceededBy(m_failedPath) ? QStringLiteral("文件名或路径太长，") : QString();
        emit fileWriteFailed(cause + QStringLiteral("无法写入文件：") + QDir::toNativeSeparators(m_failedPath));
    }
}
