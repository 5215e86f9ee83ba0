#include "NumberExport.h"

#include "KOVCore.h"
#include "NumberDigits_p.h"
#include "NumberLines_p.h"
#include "NumberListModel.h"
#include "NumberReg.h"
#include "NumberTextFile_p.h"
#include "ParallelInOrder_p.h"
#include "PrefetchShared_p.h"
#include "SegmentGrouping_p.h"
#include "SegmentPatternCache_p.h"
#include "SegmentValueTable_p.h"
#include "WorkingFolder_p.h"

#include <base/DebugLine.h>
#include <base/FileNameLimit.h>
#include <database/KOVDataBase.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMap>
#include <QRegExp>
#include <QVector>

#include <algorithm>
#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <numeric>
#include <vector>

namespace {

const QString kTxt = QStringLiteral(".txt");
// Progress of the batch and leading-digit exports moves in about this many steps.
constexpr int kProgressSteps = 50;
// The carrier export walks unmerged entries, about one per number after an import: long lists
// report progress in about this many steps, since millions of reports would flood the
// receiving (graphical) thread.
constexpr int kCarrierProgressSteps = 1000;
// Occurrence files kept open at once; beyond that they are closed and reopened to append.
constexpr int kMaxOpenOccurrenceFiles = 64;
// Numbers one task formats: enough that handing a task over costs little, few enough that the
// tasks held at once take a few megabytes.
constexpr int kTaskNumbers = 1 << 16;
// Rows one task of the batch export formats: a batch of up to this many is written whole by
// the thread that formats it.
constexpr int kBatchTaskNumbers = 1 << 18;
// Suffixes of 4 digits.
constexpr int kSuffixValues = 10000;
// How many entries ahead a walk over scattered entries fetches their lists.
constexpr int kPrefetchAhead = 8;

// In the order each segment is tested; the patterns do not overlap.
QRegExp (*const kCarrierPatterns[])() = {
    &NumberReg::getCMCCReg,
    &NumberReg::getCTCCReg,
    &NumberReg::getCUTCReg,
    &NumberReg::getXNTCReg,
};
const char *const kCarrierEndings[] = {"_移动", "_电信", "_联通", "_虚拟"};
constexpr int kCarriers = int(std::size(kCarrierEndings));

// Starts loading the text of the list's first item, once the list's block has arrived (see
// prefetchShared()): after an import nearly every entry holds one number, whose text lives
// apart from its list again.
inline void prefetchFirstItem(const QStringList &list)
{
    if (!list.isEmpty())
        prefetchShared(list.constFirst());
}

// Where the numbers of the model's entries 0 .. entries - 1 begin in storage order, their
// total last.
std::vector<int> entryStarts(const NumberListModel &model, int entries)
{
    const QVector<int> ends = model.getEntryEnds();
    std::vector<int> starts(size_t(entries) + 1, 0);
    const int known = qMin(entries, ends.size());
    std::copy(ends.cbegin(), ends.cbegin() + known, starts.begin() + 1);
    std::fill(starts.begin() + known + 1, starts.end(), starts[size_t(known)]);
    return starts;
}

// Tasks over the entries of starts (see entryStarts()): task t covers entries bounds[t] ..
// bounds[t + 1] - 1, about kTaskNumbers numbers and at least one entry.
std::vector<int> taskBounds(const std::vector<int> &starts)
{
    const auto last = starts.cend() - 1;
    std::vector<int> bounds{0};
    while (bounds.back() < int(last - starts.cbegin())) {
        const auto first = starts.cbegin() + bounds.back();
        bounds.push_back(int(std::lower_bound(first + 1, last, *first + kTaskNumbers) - starts.cbegin()));
    }
    return bounds;
}

// The numbers of a model in display order, formatted on several threads: each row's number as
// getNumberEx() gives it after setMapIndex(), without building a text per number.
class DisplayRows
{
public:
    explicit DisplayRows(const NumberListModel &model)
        : m_segments(model.getSegments())
        , m_numbers(model.getNumbers())
    {
        const int entries = qMin(m_segments.size(), m_numbers.size());
        m_starts = entryStarts(model, entries);
        // Storage order needs no list of positions to say so.
        if (model.hasStorageOrder() && model.getCount() == m_starts.back())
            return;
        m_order = model.getOrderIndex();
        const int rows = m_order.size();
        const int parts = parallelWorkersFor(rows);
        std::atomic_bool identity{true};
        parallelFor(parts, [&](int part, int) {
            const int end = int(qint64(rows) * (part + 1) / parts);
            for (int row = int(qint64(rows) * part / parts); identity && row < end; ++row) {
                if (m_order.at(row) != row)
                    identity = false;
            }
        });
        // The map gives an empty line to rows it does not reach.
        m_identity = identity && rows == m_starts.back();
        if (m_identity)
            return;
        // Rows in another order look each position's entry up.
        m_entryOf.resize(size_t(m_starts.back()));
        const int entryParts = parallelWorkersFor(entries);
        parallelFor(entryParts, [&](int part, int) {
            const int end = int(qint64(entries) * (part + 1) / entryParts);
            for (int entry = int(qint64(entries) * part / entryParts); entry < end; ++entry)
                std::fill(m_entryOf.begin() + m_starts[size_t(entry)],
                          m_entryOf.begin() + m_starts[size_t(entry) + 1], entry);
        });
    }

    // Rows first .. end - 1, each followed by "\r\n" except row end - 1 when endLast is false.
    // A row that holds no number gives an empty line.
    void format(int first, int end, bool endLast, NumberLines &lines) const
    {
        if (m_identity)
            formatStored(first, end, lines);
        else
            formatMapped(first, end, lines);
        if (!endLast && end > first)
            lines.removeLineEnd();
    }

private:
    // Rows in storage order: entry by entry.
    void formatStored(int first, int end, NumberLines &lines) const
    {
        const int total = m_starts.back();
        const int entries = int(m_starts.size()) - 1;
        int row = qMin(first, total);
        int entry = int(std::upper_bound(m_starts.cbegin(), m_starts.cend(), row) - m_starts.cbegin()) - 1;
        const int stored = qMin(end, total);
        while (row < stored) {
            if (entries - entry > 2 * kPrefetchAhead)
                prefetchShared(m_numbers.at(entry + 2 * kPrefetchAhead));
            if (entries - entry > kPrefetchAhead)
                prefetchFirstItem(m_numbers.at(entry + kPrefetchAhead));
            const QStringList &suffixes = m_numbers.at(entry);
            const int from = row - m_starts[size_t(entry)];
            const int to = qMin(suffixes.size(), from + stored - row);
            lines.setSegment(m_segments.at(entry));
            for (int k = from; k < to; ++k)
                lines.appendLine(suffixes.at(k));
            row += to - from;
            ++entry;
        }
        for (row = qMax(first, stored); row < end; ++row)
            lines.appendText(QStringLiteral("\r\n"));
    }

    // Rows in another order: each position's entry looked up.
    void formatMapped(int first, int end, NumberLines &lines) const
    {
        const int total = m_starts.back();
        for (int row = first; row < end; ++row) {
            const int position = row < m_order.size() ? m_order.at(row) : -1;
            if (position < 0 || position >= total) {
                lines.appendText(QStringLiteral("\r\n"));
                continue;
            }
            const int entry = m_entryOf[size_t(position)];
            lines.setSegment(m_segments.at(entry));
            lines.appendLine(m_numbers.at(entry).at(position - m_starts[size_t(entry)]));
        }
    }

    QStringList m_segments;
    QList<QStringList> m_numbers;
    QList<int> m_order;
    std::vector<int> m_starts;
    std::vector<int> m_entryOf;
    bool m_identity = true;
};

// A task of the batch export: a piece of a batch, or a whole batch with its working file,
// written and closed.
struct BatchPiece
{
    NumberLines lines;
    QString working;
    QByteArray digest;
    bool written = false;
};

// The carrier of each of the first entries entries, an index into kCarrierEndings, or -1: one
// pattern test per distinct segment.
std::vector<qint8> entryCarriers(const QStringList &segments, int entries)
{
    QList<QRegExp> patterns;
    for (const auto pattern : kCarrierPatterns)
        patterns.append(pattern());
    SegmentPatternCache cache(patterns);
    // The patterns do not overlap: at most one bit is set.
    const auto carrierOf = [&cache](const QString &segment) {
        const quint32 matched = cache.matches(segment);
        return qint8(matched != 0 ? int(qCountTrailingZeroBits(matched)) : -1);
    };
    std::vector<qint8> carriers(size_t(entries), -1);
    // Segments of 7 digits are marked in a table of every value, in one walk on all threads;
    // each marked value is then tested once, and the entries read their carrier from it.
    SegmentValueTable<qint8> byValue;
    std::vector<int> values(static_cast<size_t>(entries));
    std::atomic_bool digits{true};
    const int parts = parallelWorkersFor(entries);
    const auto partBegin = [entries, parts](int part) {
        return int(qint64(entries) * part / parts);
    };
    parallelFor(parts, [&](int part, int) {
        const int end = partBegin(part + 1);
        for (int entry = partBegin(part); digits && entry < end; ++entry) {
            if (end - entry > kPrefetchAhead)
                prefetchShared(segments.at(entry + kPrefetchAhead));
            const int value = NumberDigits::segmentValue(segments.at(entry));
            if (value < 0) {
                digits = false;
                return;
            }
            values[size_t(entry)] = value;
            byValue.mark(value);
        }
    });
    if (!digits) {
        for (int entry = 0; entry < entries; ++entry)
            carriers[size_t(entry)] = carrierOf(segments.at(entry));
        return carriers;
    }
    // Marked values become their carrier + 2 (1 for none).
    byValue.giveMarked([&carrierOf](int value) {
        const QString segment = QString::number(value).rightJustified(NumberDigits::kSegmentLength,
                                                                       QLatin1Char('0'));
        return qint8(carrierOf(segment) + 2);
    });
    parallelFor(parts, [&](int part, int) {
        const int end = partBegin(part + 1);
        for (int entry = partBegin(part); entry < end; ++entry) {
            const int value = values[size_t(entry)];
            carriers[size_t(entry)] = qint8(byValue.at(value) - 2);
        }
    });
    return carriers;
}

} // namespace

// The model's entries joined by segment, read in place: group g holds the entries begin(g) ..
// end(g) - 1 of segments() and numbers(), and the groups ascend by segment. In merge order each
// group's entries come in the order mergeSegment() joins them, so the group's suffixes are
// those of the merged segment in their order; otherwise in storage order, which is found
// faster when every segment is 7 digits.
class NumberExport::JoinedEntries
{
public:
    JoinedEntries(const NumberListModel &model, bool mergeOrder)
        : m_segments(model.getSegments())
        , m_numbers(model.getNumbers())
    {
        const int entries = qMin(m_segments.size(), m_numbers.size());
        if (!mergeOrder && m_segments.size() == m_numbers.size()
            && m_grouping.build(m_segments, entries)) {
            m_grouped = true;
        } else {
            m_order = model.getMergeOrder(&m_groupStarts);
        }
        // The numbers of each group.
        const std::vector<int> starts = entryStarts(model, entries);
        m_sizes.resize(size_t(count()));
        parallelFor(count(), [&](int group, int) {
            int held = 0;
            for (const int *entry = begin(group); entry != end(group); ++entry)
                held += starts[size_t(*entry) + 1] - starts[size_t(*entry)];
            m_sizes[size_t(group)] = held;
        }, parallelWorkersFor(entries));
    }

    int count() const
    {
        return m_grouped ? m_grouping.groupCount() : int(m_groupStarts.size()) - 1;
    }
    const int *begin(int group) const
    {
        return m_grouped ? m_grouping.begin(group) : m_order.data() + m_groupStarts[size_t(group)];
    }
    const int *end(int group) const
    {
        return m_grouped ? m_grouping.end(group) : m_order.data() + m_groupStarts[size_t(group) + 1];
    }
    const QString &segment(int group) const { return m_segments.at(*begin(group)); }
    // The numbers the group holds.
    int size(int group) const { return m_sizes[size_t(group)]; }
    const QStringList &segments() const { return m_segments; }
    const QList<QStringList> &numbers() const { return m_numbers; }

    // The segment of each group.
    QStringList groupSegments() const
    {
        QStringList texts;
        texts.reserve(count());
        for (int group = 0; group < count(); ++group)
            texts.append(segment(group));
        return texts;
    }

    // The lines of the group's numbers, in order.
    void format(int group, NumberLines &lines) const
    {
        lines.setSegment(segment(group));
        for (const int *entry = begin(group); entry != end(group); ++entry) {
            if (end(group) - entry > kPrefetchAhead)
                prefetchShared(m_numbers.at(entry[kPrefetchAhead]));
            for (const QString &suffix : m_numbers.at(*entry))
                lines.appendLine(suffix);
        }
    }

private:
    QStringList m_segments;
    QList<QStringList> m_numbers;
    SegmentGrouping m_grouping;
    bool m_grouped = false;
    std::vector<int> m_order;
    std::vector<int> m_groupStarts;
    std::vector<int> m_sizes;
};

namespace {

// One task's lines of the occurrence export, by number of occurrences.
struct Occurrences
{
    struct Filed
    {
        NumberLines lines;
        // Distinct numbers among the lines.
        int distinct = 0;
    };

    void clear()
    {
        for (auto &entry : byCount) {
            entry.second.lines.clear();
            entry.second.distinct = 0;
        }
    }

    // The distinct numbers of segment, held by the lists of entries first .. end - 1 of
    // numbers: each under the number of times it occurs, in descending order.
    void add(const QString &segment, const int *first, const int *end,
             const QList<QStringList> &numbers)
    {
        // Suffixes of 4 digits are counted in a table of every value.
        counts.resize(kSuffixValues);
        values.clear();
        bool digits = true;
        for (const int *entry = first; digits && entry != end; ++entry) {
            if (end - entry > kPrefetchAhead)
                prefetchShared(numbers.at(entry[kPrefetchAhead]));
            for (const QString &suffix : numbers.at(*entry)) {
                const int value = NumberDigits::suffixValue(suffix);
                if (value < 0) {
                    digits = false;
                    break;
                }
                if (counts[size_t(value)]++ == 0)
                    values.push_back(value);
            }
        }
        if (digits) {
            std::sort(values.begin(), values.end(), std::greater<int>());
            for (const int value : values) {
                Filed &filed = byCount[counts[size_t(value)]];
                counts[size_t(value)] = 0;
                filed.lines.setSegment(segment);
                filed.lines.appendDigitsLine(value);
                ++filed.distinct;
            }
            return;
        }
        for (const int value : values)
            counts[size_t(value)] = 0;

        // Any other suffixes in text order, runs of equal ones from the last.
        QStringList suffixes;
        for (const int *entry = first; entry != end; ++entry)
            suffixes += numbers.at(*entry);
        std::sort(suffixes.begin(), suffixes.end());
        for (int end = suffixes.size(); end > 0;) {
            int first = end - 1;
            while (first > 0 && suffixes.at(first - 1) == suffixes.at(end - 1))
                --first;
            Filed &filed = byCount[end - first];
            filed.lines.setSegment(segment);
            filed.lines.appendLine(suffixes.at(end - 1));
            ++filed.distinct;
            end = first;
        }
    }

    std::map<int, Filed> byCount;
    std::vector<int> counts;
    std::vector<int> values;
};

// Region names come from the segment data and end up inside a file name: nothing in them may
// reach another folder.
QString fileNamePart(QString name)
{
    for (QChar &c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            c = QLatin1Char('_');
    }
    return name.replace(QStringLiteral(".."), QStringLiteral("_"));
}

// The working files of the occurrence export, one per number of occurrences d: created when
// this run first writes to one, appended to afterwards.
class OccurrenceFiles
{
public:
    OccurrenceFiles(WorkingFolder &work, const QString &basePath)
        : m_work(work)
        , m_basePath(basePath)
    {
    }

    QString path(int d) const { return m_paths.at(d); }

    // The open file for d; null when it cannot be opened (failedPath() tells which).
    NumberTextFile *file(int d)
    {
        const auto found = m_open.find(d);
        if (found != m_open.end())
            return found->second.get();
        if (int(m_open.size()) >= kMaxOpenOccurrenceFiles && !closeAll())
            return nullptr;
        const auto known = m_paths.find(d);
        const bool started = known != m_paths.end();
        auto file = std::make_unique<NumberTextFile>(started ? known->second : m_work.newFile());
        if (!file->open(started)) {
            m_failedPath = shownPath(d);
            return nullptr;
        }
        m_paths.emplace(d, file->path());
        return m_open.emplace(d, std::move(file)).first->second.get();
    }

    bool closeAll()
    {
        bool written = true;
        for (auto &entry : m_open) {
            if (!entry.second->close() && written) {
                written = false;
                m_failedPath = shownPath(entry.first);
            }
        }
        m_open.clear();
        return written;
    }

    QString failedPath() const { return m_failedPath; }

private:
    // The name a failure gives: the file of d before its count is known.
    QString shownPath(int d) const
    {
        return m_basePath + QStringLiteral("_出现") + QString::number(d) + QStringLiteral("次")
               + kTxt;
    }

    WorkingFolder &m_work;
    QString m_basePath;
    std::map<int, QString> m_paths;
    std::map<int, std::unique_ptr<NumberTextFile>> m_open;
    QString m_failedPath;
};

} // namespace

struct NumberExport::OutputFile
{
    // The file's counted name; empty for entries that make no file.
    QString counted;
    // Its groups of the joined entries, in order.
    std::vector<int> groups;
};

NumberExport::NumberExport(NumberListModel *model, const QString &basePath, NumberExportType type)
    : m_basePath(basePath)
    , m_folder(QFileInfo(basePath).path())
    , m_type(type)
    , m_model(model)
{
}

NumberExport::~NumberExport()
{
    abort();
    wait();
    DebugLine::write(QStringLiteral("NumberExport Destroyed."));
}

void NumberExport::setBatchSize(int size)
{
    // The batch count divides by it.
    m_batchSize = qMax(1, size);
}

void NumberExport::setGroupSate(bool group)
{
    m_group = group;
}

void NumberExport::setCityOrProvince(bool city)
{
    m_city = city;
}

void NumberExport::setSegment(int length)
{
    m_segmentLength = length;
}

void NumberExport::abort()
{
    m_stop = true;
}

void NumberExport::run()
{
    QElapsedTimer timer;
    timer.start();
    switch (m_type) {
    case NumberExportAll:
        exportByAll();
        break;
    case NumberExportByBatch:
        exportByBatch();
        break;
    case NumberExportByCorp:
        exportByCorp();
        break;
    case NumberExportByRegion:
        exportByRegion();
        break;
    case NumberExportByDuplicate:
        exportByDuplicate();
        break;
    case NumberExportBySegment:
        exportBySegmentByLen(m_segmentLength);
        break;
    }
    DebugLine::write(QStringLiteral("Number Export Elapsed Time ")
                   + QString::number(timer.elapsed()));
}

void NumberExport::exportByAll()
{
    exportWith([this] { return writeAll(); });
}

void NumberExport::exportByBatch()
{
    exportWith([this] { return writeBatches(); });
}

void NumberExport::exportByCorp()
{
    exportWith([this] { return writeByCorp(); });
}

void NumberExport::exportByRegion()
{
    exportWith([this] { return writeByRegion(); });
}

void NumberExport::exportByDuplicate()
{
    exportWith([this] { return writeByDuplicate(); });
}

void NumberExport::exportBySegmentByLen(int length)
{
    exportWith([this, length] { return writeBySegmentLength(length); });
}

void NumberExport::exportWith(const std::function<bool()> &write)
{
    m_work = std::make_unique<WorkingFolder>(m_folder);
    m_kept.clear();
    m_renamed.clear();
    m_stopped = false;
    // A stop that comes once everything is written still publishes nothing.
    const bool written = write() && ((m_stopped || m_stop) ? stopped() : publishAll() && settle());
    // Files of the user's that went beside their names as this run or the clearing of an
    // earlier one took a publication back.
    const QStringList movedAside = m_work->movedAside();
    // Whatever is still in the working folder belongs to no result.
    m_work.reset();
    for (const QString &message : movedAside)
        emit exportRenamed(message);
    if (!written) {
        const QString cause = FileNameLimit::exceededBy(m_failedPath) ? QStringLiteral("文件名或路径太长，") : QString();
        emit exportFailed(cause + QStringLiteral("无法写入文件：") + QDir::toNativeSeparators(m_failedPath));
    } else if (!m_stopped) {
        for (const QString &renamed : qAsConst(m_renamed))
            emit exportRenamed(renamed);
    }
    emit exportFinished();
}

bool NumberExport::writeAll()
{
    const int count = m_model->getCount();
    const QString counted = m_basePath + QLatin1Char('_') + QString::number(count) + kTxt;
    NumberTextFile file(m_work->newFile());
    if (!file.open())
        return failed(counted);
    emit progressMaxUpdated(KOVCore::getBatchGroups(count, m_batchSize));

    const DisplayRows rows(*m_model);
    const int tasks = int((qint64(count) + kTaskNumbers - 1) / kTaskNumbers);
    const auto firstRow = [count](int task) { return int(qMin<qint64>(count, qint64(task) * kTaskNumbers)); };
    int reported = 0;
    const auto stop = [this] { return halted(); };
    const bool whole = parallelInOrder<NumberLines>(
        tasks,
        [&](int task, NumberLines &lines) {
            lines.clear();
            // The file has no line end after its last number.
            if (!m_stop)
                rows.format(firstRow(task), firstRow(task + 1), task + 1 < tasks, lines);
        },
        [&](int task, const NumberLines &lines) {
            if (m_stop)
                return stop();
            file.write(lines);
            // A report after every batch size of numbers written, and after the last.
            const int end = firstRow(task + 1);
            for (qint64 written = (firstRow(task) / m_batchSize + 1) * qint64(m_batchSize);
                 written <= end; written += m_batchSize) {
                emit progressUpdated(++reported);
                if (m_stop)
                    return stop();
            }
            if (end == count && count % m_batchSize != 0) {
                emit progressUpdated(++reported);
                if (m_stop)
                    return stop();
            }
            return true;
        });
    return whole ? keep(file, counted, true) : m_stopped;
}

bool NumberExport::writeBatches()
{
    const int count = m_model->getCount();
    emit progressMaxUpdated(count);
    const int step = qMax(1, count / kProgressSteps);
    const int batches = KOVCore::getBatchGroups(count, m_batchSize);
    if (m_stop)
        return stopped();

    // Each batch in pieces of at most kBatchTaskNumbers rows, the same number for every batch.
    // A batch of one piece is written to its working file by the thread that formats it, so
    // batches reach their files side by side and this thread only keeps them; the pieces of
    // larger batches are written here.
    const DisplayRows rows(*m_model);
    const int largest = qMin(m_batchSize, count);
    const int pieces = qMax(1, (largest + kBatchTaskNumbers - 1) / kBatchTaskNumbers);
    const int pieceRows = (largest + pieces - 1) / pieces;
    struct Piece
    {
        int first;
        int end;
        QString counted;
    };
    const auto piece = [&](int task) {
        const int batch = task / pieces + 1;
        const qint64 batchFirst = qint64(m_batchSize) * (batch - 1);
        const int size = int(qMin<qint64>(m_batchSize, count - batchFirst));
        const qint64 batchEnd = batchFirst + size;
        Piece p;
        p.first = int(qMin(batchEnd, batchFirst + qint64(task % pieces) * pieceRows));
        p.end = int(qMin(batchEnd, qint64(p.first) + pieceRows));
        p.counted = m_basePath + QStringLiteral("_第") + QString::number(batch)
                    + QStringLiteral("批_") + QString::number(size) + kTxt;
        return p;
    };

    std::unique_ptr<NumberTextFile> file;
    const auto stop = [this] { return halted(); };
    const bool whole = parallelInOrder<BatchPiece>(
        (m_group ? batches : 1) * pieces,
        [&](int task, BatchPiece &result) {
            result.lines.clear();
            if (m_stop)
                return;
            const Piece p = piece(task);
            rows.format(p.first, p.end, true, result.lines);
            if (pieces > 1)
                return;
            result.working = m_work->newFile();
            NumberTextFile own(result.working);
            result.written = own.open();
            if (result.written) {
                own.write(result.lines);
                result.written = own.close();
                result.digest = own.digest();
            }
        },
        [&](int task, BatchPiece &result) {
            if (m_stop)
                return stop();
            const Piece p = piece(task);
            if (pieces == 1) {
                if (!result.written)
                    return failed(p.counted);
            } else {
                if (task % pieces == 0) {
                    file = std::make_unique<NumberTextFile>(m_work->newFile());
                    if (!file->open()) {
                        file.reset();
                        return failed(p.counted);
                    }
                }
                file->write(result.lines);
            }
            if (!reportSteps(p.first, p.end, step, count))
                return stop();
            if (task % pieces < pieces - 1)
                return true;
            if (pieces == 1) {
                m_kept.push_back({result.working, p.counted, true, result.digest});
            } else {
                const bool kept = keep(*file, p.counted, true);
                file.reset();
                if (!kept)
                    return false;
            }
            if (!m_group)
                emit progressUpdated(count);
            return true;
        });
    return whole || m_stopped;
}

bool NumberExport::writeByCorp()
{
    const QStringList segments = m_model->getSegments();
    const QList<QStringList> numbers = m_model->getNumbers();
    emit progressMaxUpdated(segments.size());

    // A file per carrier, named once its count is known.
    struct CarrierFile
    {
        QString ending;
        std::unique_ptr<NumberTextFile> file;
        int count = 0;
    };
    std::vector<CarrierFile> carriers;
    for (const char *const ending : kCarrierEndings) {
        const QString text = QString::fromUtf8(ending);
        auto file = std::make_unique<NumberTextFile>(m_work->newFile());
        if (!file->open())
            return failed(m_basePath + text + kTxt);
        carriers.push_back({text, std::move(file), 0});
    }

    const int entries = qMin(segments.size(), numbers.size());
    const std::vector<qint8> carrierOf = entryCarriers(segments, entries);
    const std::vector<int> bounds = taskBounds(entryStarts(*m_model, entries));
    const int step = qMax(1, entries / kCarrierProgressSteps);
    struct CarrierLines
    {
        std::array<NumberLines, kCarriers> lines;
        std::array<int, kCarriers> counts;
    };
    const bool whole = parallelInOrder<CarrierLines>(
        int(bounds.size()) - 1,
        [&](int task, CarrierLines &result) {
            for (int carrier = 0; carrier < kCarriers; ++carrier) {
                result.lines[size_t(carrier)].clear();
                result.counts[size_t(carrier)] = 0;
            }
            const int end = bounds[size_t(task) + 1];
            for (int entry = bounds[size_t(task)]; !m_stop && entry < end; ++entry) {
                if (end - entry > kPrefetchAhead)
                    prefetchShared(numbers.at(entry + kPrefetchAhead));
                const int carrier = carrierOf[size_t(entry)];
                if (carrier < 0)
                    continue;
                NumberLines &lines = result.lines[size_t(carrier)];
                const QStringList &suffixes = numbers.at(entry);
                lines.setSegment(segments.at(entry));
                for (const QString &suffix : suffixes)
                    lines.appendLine(suffix);
                result.counts[size_t(carrier)] += suffixes.size();
            }
        },
        [&](int task, const CarrierLines &result) {
            if (m_stop)
                return halted();
            for (int carrier = 0; carrier < kCarriers; ++carrier) {
                carriers[size_t(carrier)].file->write(result.lines[size_t(carrier)]);
                carriers[size_t(carrier)].count += result.counts[size_t(carrier)];
            }
            return reportSteps(bounds[size_t(task)], bounds[size_t(task) + 1], step, entries)
                   || halted();
        });
    if (!whole)
        return m_stopped;

    // A carrier without numbers gets no file; a taken name is not replaced.
    for (CarrierFile &carrier : carriers) {
        const QString counted = m_basePath + carrier.ending + QLatin1Char('_')
                                + QString::number(carrier.count) + kTxt;
        if (carrier.count == 0)
            carrier.file->discard();
        else if (!keep(*carrier.file, counted, false))
            return false;
    }
    return true;
}

bool NumberExport::writeByRegion()
{
    const JoinedEntries merged(*m_model, true);
    const QStringList segments = merged.groupSegments();
    const int segmentCount = segments.size();
    emit progressMaxUpdated(segmentCount + 2);
    emit progressUpdated(1);
    const QMap<QString, QString> names
        = m_city ? KOVDataBase::groupSegmentIntoCity(segments)
                 : KOVDataBase::groupSegmentIntoProvince(segments);
    emit progressUpdated(2);

    // Each region's merged segments; their numbers are written only once the counts are known.
    struct Region
    {
        int count = 0;
        std::vector<int> segments;
    };
    QMap<QString, Region> regions;
    for (int i = 0; i < segmentCount; ++i) {
        QString name = names.value(segments.at(i));
        if (name.isEmpty())
            name = QStringLiteral("未知地区");
        Region &region = regions[fileNamePart(name)];
        region.count += merged.size(i);
        region.segments.push_back(i);
        emit progressUpdated(i + 3);
    }

    std::vector<OutputFile> files;
    for (auto region = regions.begin(); region != regions.end(); ++region) {
        files.push_back({m_basePath + QLatin1Char('_') + region.key() + QLatin1Char('_')
                             + QString::number(region->count) + kTxt,
                         std::move(region->segments)});
    }
    return writeFiles(merged, files, [](int) { return true; });
}

bool NumberExport::writeByDuplicate()
{
    // Each number's occurrences are counted anyway: the order of a segment's entries does not
    // matter.
    const JoinedEntries groups(*m_model, false);
    const int groupCount = groups.count();
    emit progressMaxUpdated(groupCount);

    // Occurrence count -> distinct numbers that occur that often, over the whole export.
    QMap<int, int> table;
    OccurrenceFiles files(*m_work, m_basePath);
    // Segments hold about the same number of numbers: tasks of about kTaskNumbers numbers.
    const int perTask = int(qBound<qint64>(
        1, qint64(groupCount) * kTaskNumbers / qMax(1, m_model->getCount()), qMax(1, groupCount)));
    const auto stop = [this] { return halted(); };
    const bool whole = parallelInOrder<Occurrences>(
        (groupCount + perTask - 1) / perTask,
        [&](int task, Occurrences &result) {
            result.clear();
            const int end = qMin(groupCount, (task + 1) * perTask);
            for (int group = task * perTask; !m_stop && group < end; ++group)
                result.add(groups.segment(group), groups.begin(group), groups.end(group),
                           groups.numbers());
        },
        [&](int task, const Occurrences &result) {
            if (m_stop)
                return stop();
            for (const auto &entry : result.byCount) {
                if (entry.second.distinct == 0)
                    continue;
                NumberTextFile *file = files.file(entry.first);
                if (!file)
                    return failed(files.failedPath());
                file->write(entry.second.lines);
                table[entry.first] += entry.second.distinct;
            }
            const int end = qMin(groupCount, (task + 1) * perTask);
            for (int group = task * perTask; group < end; ++group) {
                emit progressUpdated(group + 1);
                if (m_stop)
                    return stop();
            }
            return true;
        });
    if (!whole)
        return m_stopped;

    if (!files.closeAll())
        return failed(files.failedPath());
    // A taken name is not replaced.
    for (auto entry = table.cbegin(); entry != table.cend(); ++entry) {
        const QString counted = m_basePath + QStringLiteral("_出现") + QString::number(entry.key())
                                + QStringLiteral("次_") + QString::number(entry.value()) + kTxt;
        m_kept.push_back({files.path(entry.key()), counted, false, QByteArray()});
    }
    return true;
}

bool NumberExport::writeBySegmentLength(int length)
{
    // A prefix longer than a segment would split one segment's numbers into runs that share a
    // file name, and a later run would replace an earlier one's file.
    length = qBound(1, length, 7);
    const JoinedEntries merged(*m_model, true);
    const int segmentCount = merged.count();
    emit progressMaxUpdated(segmentCount);
    const int step = qMax(1, segmentCount / kProgressSteps);

    // The merged segments ascend, so each prefix is one run of neighbouring segments; a run
    // without numbers makes no file.
    std::vector<OutputFile> files;
    for (int first = 0; first < segmentCount;) {
        const QString prefix = merged.segment(first).left(length);
        OutputFile file;
        int count = 0;
        for (int end = first; end < segmentCount && merged.segment(end).left(length) == prefix;
             ++end) {
            count += merged.size(end);
            file.groups.push_back(end);
        }
        if (count > 0) {
            file.counted = m_basePath + QLatin1Char('_') + prefix + QLatin1Char('_')
                           + QString::number(count) + kTxt;
        }
        first += int(file.groups.size());
        files.push_back(std::move(file));
    }
    return writeFiles(merged, files, [&](int index) {
        for (const int i : files[size_t(index)].groups) {
            if (i % step == 0 || i == segmentCount - 1)
                emit progressUpdated(i + 1);
        }
        return !m_stop;
    });
}

bool NumberExport::writeFiles(const JoinedEntries &joined, const std::vector<OutputFile> &files,
                              const std::function<bool(int)> &afterFile)
{
    // Each file's groups in tasks of about kTaskNumbers numbers; every file has one at least.
    struct Task
    {
        int file;
        int first;
        int end;
    };
    std::vector<Task> tasks;
    for (int index = 0; index < int(files.size()); ++index) {
        const std::vector<int> &groups = files[size_t(index)].groups;
        const int size = int(groups.size());
        int first = 0;
        int held = 0;
        for (int k = 0; k < size; ++k) {
            held += joined.size(groups[size_t(k)]);
            if (held >= kTaskNumbers && k + 1 < size) {
                tasks.push_back({index, first, k + 1});
                first = k + 1;
                held = 0;
            }
        }
        tasks.push_back({index, first, size});
    }

    std::unique_ptr<NumberTextFile> file;
    const auto stop = [this] { return halted(); };
    const bool whole = parallelInOrder<NumberLines>(
        int(tasks.size()),
        [&](int index, NumberLines &lines) {
            lines.clear();
            const Task &task = tasks[size_t(index)];
            const std::vector<int> &groups = files[size_t(task.file)].groups;
            for (int k = task.first; !m_stop && k < task.end; ++k)
                joined.format(groups[size_t(k)], lines);
        },
        [&](int index, const NumberLines &lines) {
            if (m_stop)
                return stop();
            const Task &task = tasks[size_t(index)];
            const OutputFile &output = files[size_t(task.file)];
            if (task.first == 0 && !output.counted.isEmpty()) {
                file = std::make_unique<NumberTextFile>(m_work->newFile());
                if (!file->open()) {
                    file.reset();
                    return failed(output.counted);
                }
            }
            if (file)
                file->write(lines);
            if (task.end < int(output.groups.size()))
                return true;
            if (file) {
                const bool kept = keep(*file, output.counted, true);
                file.reset();
                if (!kept)
                    return false;
            }
            return afterFile(task.file) || halted();
        });
    return whole || m_stopped;
}

bool NumberExport::reportSteps(int from, int to, int step, int total)
{
    if (from >= to)
        return !m_stop;
    for (qint64 value = (from / step + 1) * qint64(step); value <= to; value += step) {
        emit progressUpdated(int(value));
        if (m_stop)
            return false;
    }
    if (to == total && total % step != 0) {
        emit progressUpdated(total);
        return !m_stop;
    }
    return true;
}

bool NumberExport::keep(NumberTextFile &file, const QString &finalPath, bool replaces)
{
    // The user is told the name the file was to have.
    if (!file.close())
        return failed(finalPath);
    m_kept.push_back({file.path(), finalPath, replaces, file.digest()});
    return true;
}

bool NumberExport::publishAll()
{
    // The records of every file reach the disk in one step.
    for (const KeptFile &kept : m_kept) {
        if (!m_work->announce(kept.working, kept.finalPath, kept.digest)) {
            m_work->undo();
            return failed(kept.finalPath);
        }
    }
    for (const KeptFile &kept : m_kept) {
        const QString path = kept.replaces
            ? (m_work->publish(kept.working, kept.finalPath) ? kept.finalPath : QString())
            : m_work->publishFree(kept.working, kept.finalPath);
        if (path.isEmpty()) {
            // No part of the list stays under a final name, and every file replaced returns.
            m_work->undo();
            return failed(kept.finalPath);
        }
        if (path != kept.finalPath) {
            m_renamed.append(QStringLiteral("已有文件“%1”，号码已另存为“%2”。")
                                 .arg(QFileInfo(kept.finalPath).fileName(), QFileInfo(path).fileName()));
        }
    }
    return true;
}

bool NumberExport::settle()
{
    // Published files the next task would take back are no result.
    return m_work->settle() || failed(m_folder);
}

bool NumberExport::stopped()
{
    m_stopped = true;
    return true;
}

bool NumberExport::halted()
{
    m_stopped = true;
    return false;
}

bool NumberExport::failed(const QString &path)
{
    m_failedPath = path;
    return false;
}
