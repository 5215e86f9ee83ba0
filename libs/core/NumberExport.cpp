/*
 * Runs one export of a number list model on its own thread. run() picks a write method by type,
 * and finish() turns that method's result into signals. Every write method checks the atomic stop
 * flag at each number or segment entry. Each method writes under working or plain names and then
 * renames each whole file to a name that carries its number count. The run shares its outcome
 * through m_finished (the counted names), m_stopped and m_failedPath, which finish() reads last.
 * The merged-copy helpers give the region, duplicate and leading-digit exports one entry per
 * segment without changing the caller's model.
 */
#include "NumberExport.h"

#include "KOVCore.h"
#include "NumberListModel.h"
#include "NumberReg.h"
#include "NumberTextFile_p.h"
#include "SegmentGrouping_p.h"
#include "SegmentPatternCache_p.h"

#include <base/DebugLine.h>
#include <database/KOVDataBase.h>

#include <QDir>
#include <QElapsedTimer>
#include <QMap>
#include <QRegExp>
#include <QSet>
#include <QVector>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

namespace {

// writeAll leaves this out after its last number, while the other exports end every line with it.
const QString kLineEnd = QStringLiteral("\r\n");
const QString kTxt = QStringLiteral(".txt");
// Progress of the batch and leading-digit exports moves in about this many steps.
constexpr int kProgressSteps = 50;
// The carrier export walks unmerged entries, about one per number after an import: long lists
// report progress in about this many steps, since millions of reports would flood the
// receiving (graphical) thread.
constexpr int kCarrierProgressSteps = 1000;
// Occurrence files kept open at once; beyond that they are closed and reopened to append.
constexpr int kMaxOpenOccurrenceFiles = 64;

// In the order each segment is tested; the patterns do not overlap.
QRegExp (*const kCarrierPatterns[])() = {
    &NumberReg::getCMCCReg,
    &NumberReg::getCTCCReg,
    &NumberReg::getCUTCReg,
    &NumberReg::getXNTCReg,
};
// The carriers are created in this order and picked by the lowest set bit of a pattern match, so
// this list pairs with kCarrierPatterns by position.
const char *const kCarrierEndings[] = {"_移动", "_电信", "_联通", "_虚拟"};

// segments[i] is the text shared by every suffix in numbers[i]; a full number is segment followed
// by suffix.
struct MergedNumbers
{
    QStringList segments;
    QList<QStringList> numbers;
};

// The model's numbers with every segment once, ascending; the model itself is not changed.
MergedNumbers mergedCopy(const NumberListModel &model)
{
    NumberListModel merged;
    merged.setNumberList(model.getSegments(), model.getNumbers());
    // The temporary model sorts its entries by segment and joins runs of equal segments, moving
    // the suffix lists out of itself; it is destroyed on return.
    merged.mergeSegment();
    return {merged.getSegments(), merged.getNumbers()};
}

// As mergedCopy(), but each segment's suffixes in no particular order, for the groupings that
// sort them anyway: grouping the entries needs no sort of millions of them.
MergedNumbers groupedCopy(const NumberListModel &model)
{
    const QStringList segments = model.getSegments();
    const QList<QStringList> numbers = model.getNumbers();
    SegmentGrouping grouping;
    // When the two lists differ in length or the grouping cannot be built, the sorted merge is
    // used instead, so callers get one entry per segment either way.
    if (segments.size() != numbers.size() || !grouping.build(segments, segments.size()))
        return mergedCopy(model);
    MergedNumbers merged;
    merged.segments.reserve(grouping.groupCount());
    merged.numbers.reserve(grouping.groupCount());
    for (int group = 0; group < grouping.groupCount(); ++group) {
        // A group's segment text is taken from its first entry.
        merged.segments.append(segments.at(*grouping.begin(group)));
        QStringList suffixes;
        // The entries' suffix lists are concatenated in entry order; writeByDuplicate sorts them
        // afterwards.
        for (const int *entry = grouping.begin(group); entry != grouping.end(group); ++entry)
            suffixes += numbers.at(*entry);
        merged.numbers.append(suffixes);
    }
    return merged;
}

// Region names come from the segment data and end up inside a file name: nothing in them may
// reach another folder.
QString fileNamePart(QString name)
{
    // Separators and control characters become '_' first, then every ".." becomes "_"; for example
    // "a/../b" becomes "a_.._b" and then "a___b".
    for (QChar &c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            c = QLatin1Char('_');
    }
    return name.replace(QStringLiteral(".."), QStringLiteral("_"));
}

// The working files of the occurrence export, one per number of occurrences d: created afresh
// when this run first writes to one, appended to afterwards.
class OccurrenceFiles
{
public:
    explicit OccurrenceFiles(const QString &basePath)
        : m_basePath(basePath)
    {
    }

    QString path(int d) const
    {
        // This working name carries no count: writeByDuplicate renames it once the number of
        // distinct numbers for d is known.
        return m_basePath + QStringLiteral("_出现") + QString::number(d) + QStringLiteral("次")
               + kTxt;
    }

    // The open file for d; null when it cannot be opened (failedPath() tells which).
    NumberTextFile *file(int d)
    {
        // A file that is already open is returned as it is, so a segment writes to it without
        // reopening.
        const auto found = m_open.find(d);
        if (found != m_open.end())
            return found->second.get();
        // At the limit, every open file is closed first; if any close fails, null is returned and
        // failedPath() names that file.
        if (int(m_open.size()) >= kMaxOpenOccurrenceFiles && !closeAll())
            return nullptr;
        auto file = std::make_unique<NumberTextFile>(path(d));
        // A d that was already started this run is opened to append, so closing for room loses no
        // earlier lines.
        if (!file->open(m_started.contains(d))) {
            m_failedPath = file->path();
            return nullptr;
        }
        // Recorded only after a successful open, so removeAll() removes only files this run
        // created.
        m_started.insert(d);
        return m_open.emplace(d, std::move(file)).first->second.get();
    }

    bool closeAll()
    {
        // Every file is closed even after one fails, and failedPath() keeps the first failure; the
        // map is emptied, so the next file() call reopens.
        bool written = true;
        for (auto &entry : m_open) {
            if (!entry.second->close() && written) {
                written = false;
                m_failedPath = entry.second->path();
            }
        }
        m_open.clear();
        return written;
    }

    // After a failure or a stop: no working file of this run stays behind.
    void removeAll()
    {
        closeAll();
        // This covers files closed earlier to make room, not only those still open.
        for (int d : qAsConst(m_started))
            QFile::remove(path(d));
    }

    QString failedPath() const { return m_failedPath; }

private:
    QString m_basePath;
    std::map<int, std::unique_ptr<NumberTextFile>> m_open;
    QSet<int> m_started;
    QString m_failedPath;
};

} // namespace

NumberExport::NumberExport(NumberListModel *model, const QString &basePath, NumberExportType type)
    : m_basePath(basePath)
    , m_type(type)
    , m_model(model)
{
}

// The run reads members and the model, so it must end before they are destroyed.
NumberExport::~NumberExport()
{
    abort();
    wait();
    DebugLine::write(QStringLiteral("NumberExport Destroyed."));
}

// For example, 0 or -5 becomes 1.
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

// writeBySegmentLength clamps the stored value to 1 .. 7.
void NumberExport::setSegment(int length)
{
    m_segmentLength = length;
}

// Only the atomic flag is set; each write loop tests it and ends through stopped().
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

// Each grouping hands its write method's result to finish(), which emits exportFinished() after
// the run.
void NumberExport::exportByAll()
{
    finish(writeAll());
}

void NumberExport::exportByBatch()
{
    finish(writeBatches());
}

void NumberExport::exportByCorp()
{
    finish(writeByCorp());
}

void NumberExport::exportByRegion()
{
    finish(writeByRegion());
}

void NumberExport::exportByDuplicate()
{
    finish(writeByDuplicate());
}

void NumberExport::exportBySegmentByLen(int length)
{
    finish(writeBySegmentLength(length));
}

bool NumberExport::writeAll()
{
    const int count = m_model->getCount();
    // The name carries the total count from the start, so the working path is committed to it
    // without a later rename.
    const QString counted = m_basePath + QLatin1Char('_') + QString::number(count) + kTxt;
    NumberTextFile file(NumberTextFile::workingPath(counted));
    if (!file.open())
        return failed(counted);
    // The maximum counts batches of m_batchSize; with 250000 numbers and batches of 100000, the
    // reports are 1, 2 and 3, after 100000, 200000 and 250000 numbers.
    emit progressMaxUpdated(KOVCore::getBatchGroups(count, m_batchSize));

    // getNumberEx reads the position maps this builds, so it must run before the first number is
    // read.
    m_model->setMapIndex();
    int reported = 0;
    for (int i = 0; i < count; ++i) {
        if (m_stop) {
            file.discard();
            return stopped();
        }
        file.write(m_model->getNumberEx(i));
        const int written = i + 1;
        if (written < count)
            file.write(kLineEnd);
        if (written % m_batchSize == 0 || written == count)
            emit progressUpdated(++reported);
    }
    return commitFile(file, counted);
}

// Each batch file is named after its batch number and its own size, and is committed before the
// next one opens.
bool NumberExport::writeBatches()
{
    const int count = m_model->getCount();
    emit progressMaxUpdated(count);
    // The step is count / 50, at least 1; for example, 1000 numbers report every 20 numbers.
    const int step = qMax(1, count / kProgressSteps);
    m_model->setMapIndex();
    const int batches = KOVCore::getBatchGroups(count, m_batchSize);
    if (m_stop)
        return stopped();

    for (int batch = 1;; ++batch) {
        // With 250000 numbers and batches of 100000, batch 3 starts at 200000 and holds 50000
        // numbers.
        const int first = m_batchSize * (batch - 1);
        const int size = qMin(m_batchSize, count - first);
        const QString counted = m_basePath + QStringLiteral("_第") + QString::number(batch)
                                + QStringLiteral("批_") + QString::number(size) + kTxt;
        NumberTextFile file(NumberTextFile::workingPath(counted));
        if (!file.open())
            return failed(counted);
        for (int row = first; row < first + size; ++row) {
            if (m_stop) {
                file.discard();
                return stopped();
            }
            const int done = row + 1;
            if (done % step == 0 || row == count - 1)
                emit progressUpdated(done);
            file.write(m_model->getNumberEx(row));
            file.write(kLineEnd);
        }
        if (!commitFile(file, counted))
            return false;

        // Without grouping, only the first batch is written and the bar is set to its end.
        if (!m_group) {
            emit progressUpdated(count);
            return true;
        }
        if (batch == batches)
            return true;
    }
}

// Works on the model's unmerged entries. An entry whose segment matches no pattern is skipped, so
// the carrier counts can add up to less than the model's count.
bool NumberExport::writeByCorp()
{
    const QStringList segments = m_model->getSegments();
    const QList<QStringList> numbers = m_model->getNumbers();
    emit progressMaxUpdated(segments.size());

    // Written under the carriers' plain names, which carry no count.
    struct CarrierFile
    {
        QString ending;
        std::unique_ptr<NumberTextFile> file;
        int count = 0;
    };
    std::vector<CarrierFile> carriers;
    // Called on every failure or stop, so no carrier file stays under its plain name.
    const auto discardAll = [&carriers] {
        for (CarrierFile &carrier : carriers)
            carrier.file->discard();
    };
    for (const char *const ending : kCarrierEndings) {
        const QString text = QString::fromUtf8(ending);
        auto file = std::make_unique<NumberTextFile>(m_basePath + text + kTxt);
        if (!file->open()) {
            discardAll();
            return failed(file->path());
        }
        carriers.push_back({text, std::move(file), 0});
    }

    QList<QRegExp> patterns;
    for (const auto pattern : kCarrierPatterns)
        patterns.append(pattern());
    SegmentPatternCache carrierOf(patterns);
    // If the lists differ in length, only the entries that both hold are read.
    const int entries = qMin(segments.size(), numbers.size());
    // For example, 5000000 entries report every 5000 entries.
    const int step = qMax(1, entries / kCarrierProgressSteps);
    for (int i = 0; i < entries; ++i) {
        if (m_stop) {
            discardAll();
            return stopped();
        }
        const QString &segment = segments.at(i);
        // The patterns do not overlap: at most one bit is set.
        const quint32 matched = carrierOf.matches(segment);
        if (matched != 0) {
            // A match with bit k set writes to carriers[k].
            CarrierFile &target = carriers[size_t(qCountTrailingZeroBits(matched))];
            const QStringList &suffixes = numbers.at(i);
            for (const QString &suffix : suffixes)
                target.file->writeLine(segment, suffix);
            target.count += suffixes.size();
        }
        if ((i + 1) % step == 0 || i + 1 == entries)
            emit progressUpdated(i + 1);
    }

    // Every file is closed before any rename, so a close failure leaves no counted carrier file.
    for (CarrierFile &carrier : carriers) {
        if (!carrier.file->close()) {
            const QString path = carrier.file->path();
            discardAll();
            return failed(path);
        }
    }
    for (CarrierFile &carrier : carriers) {
        // A carrier without numbers produces no file at all.
        if (carrier.count == 0) {
            carrier.file->discard();
            continue;
        }
        const QString counted = m_basePath + carrier.ending + QLatin1Char('_')
                                + QString::number(carrier.count) + kTxt;
        if (!NumberTextFile::replace(carrier.file->path(), counted)) {
            discardAll();
            return failed(counted);
        }
        m_finished.append(counted);
    }
    return true;
}

// Progress has two steps for the database lookup and one for each merged segment; nothing is
// reported while the files are written.
bool NumberExport::writeByRegion()
{
    const MergedNumbers merged = mergedCopy(*m_model);
    const int segmentCount = merged.segments.size();
    emit progressMaxUpdated(segmentCount + 2);
    emit progressUpdated(1);
    // The map takes each segment to its city or province name; a segment missing from it gets the
    // fallback name.
    const QMap<QString, QString> names
        = m_city ? KOVDataBase::groupSegmentIntoCity(merged.segments)
                 : KOVDataBase::groupSegmentIntoProvince(merged.segments);
    emit progressUpdated(2);

    // Each region's merged segments; their numbers are written only once the counts are known.
    struct Region
    {
        int count = 0;
        QVector<int> segments;
    };
    QMap<QString, Region> regions;
    for (int i = 0; i < segmentCount; ++i) {
        QString name = names.value(merged.segments.at(i));
        if (name.isEmpty())
            name = QStringLiteral("未知地区");
        // Names that become equal after sanitizing share one region and one file; QMap writes the
        // regions in key order.
        Region &region = regions[fileNamePart(name)];
        // The counts are summed before anything is written, so each file's counted name is known
        // when it opens.
        region.count += merged.numbers.at(i).size();
        region.segments.append(i);
        emit progressUpdated(i + 3);
    }

    for (auto region = regions.cbegin(); region != regions.cend(); ++region) {
        const QString counted = m_basePath + QLatin1Char('_') + region.key() + QLatin1Char('_')
                                + QString::number(region->count) + kTxt;
        NumberTextFile file(NumberTextFile::workingPath(counted));
        if (!file.open())
            return failed(counted);
        for (int i : region->segments) {
            if (m_stop) {
                file.discard();
                return stopped();
            }
            const QString &segment = merged.segments.at(i);
            for (const QString &suffix : merged.numbers.at(i))
                file.writeLine(segment, suffix);
        }
        if (!commitFile(file, counted))
            return false;
    }
    return true;
}

// For each segment, equal suffixes are counted, and each distinct suffix goes to the file for its
// count of occurrences.
bool NumberExport::writeByDuplicate()
{
    const MergedNumbers merged = groupedCopy(*m_model);
    const int segmentCount = merged.segments.size();
    emit progressMaxUpdated(segmentCount);

    // Occurrence count -> distinct numbers that occur that often, over the whole export.
    QMap<int, int> table;
    OccurrenceFiles files(m_basePath);
    // This segment's suffixes by occurrence count, ascending.
    QMap<int, QStringList> filed;
    for (int i = 0; i < segmentCount; ++i) {
        if (m_stop) {
            files.removeAll();
            return stopped();
        }
        const QString &segment = merged.segments.at(i);
        QStringList suffixes = merged.numbers.at(i);
        std::sort(suffixes.begin(), suffixes.end());
        // Cleared for each segment, because filed holds one segment's suffixes only, while table
        // sums over all segments.
        filed.clear();
        for (int first = 0; first < suffixes.size();) {
            int end = first + 1;
            while (end < suffixes.size() && suffixes.at(end) == suffixes.at(first))
                ++end;
            // For example, the sorted suffixes 0001, 0001, 0002 give 0001 two occurrences and 0002
            // one; table[2] and table[1] each grow by 1.
            const int occurrences = end - first;
            ++table[occurrences];
            filed[occurrences].append(suffixes.at(first));
            first = end;
        }
        for (auto entry = filed.cbegin(); entry != filed.cend(); ++entry) {
            NumberTextFile *file = files.file(entry.key());
            if (!file) {
                const QString path = files.failedPath();
                files.removeAll();
                return failed(path);
            }
            // Each segment's numbers go out in descending order.
            for (auto suffix = entry->crbegin(); suffix != entry->crend(); ++suffix)
                file->writeLine(segment, *suffix);
        }
        emit progressUpdated(i + 1);
    }

    // All the working files must be whole before any of them is given its counted name.
    if (!files.closeAll()) {
        const QString path = files.failedPath();
        files.removeAll();
        return failed(path);
    }
    // Each counted name carries the number of distinct numbers for that occurrence count, not the
    // number of lines multiplied by occurrences.
    for (auto entry = table.cbegin(); entry != table.cend(); ++entry) {
        const QString counted = m_basePath + QStringLiteral("_出现") + QString::number(entry.key())
                                + QStringLiteral("次_") + QString::number(entry.value()) + kTxt;
        if (!NumberTextFile::replace(files.path(entry.key()), counted)) {
            files.removeAll();
            return failed(counted);
        }
        m_finished.append(counted);
    }
    return true;
}

bool NumberExport::writeBySegmentLength(int length)
{
    // A prefix longer than a segment would split one segment's numbers into runs that share a
    // file name, and a later run would replace an earlier one's file.
    length = qBound(1, length, 7);
    const MergedNumbers merged = mergedCopy(*m_model);
    const int segmentCount = merged.segments.size();
    emit progressMaxUpdated(segmentCount);
    const int step = qMax(1, segmentCount / kProgressSteps);

    // The merged segments ascend, so each prefix is one run of neighbouring segments.
    for (int first = 0; first < segmentCount;) {
        // With length 3, the segments 1300000, 1300001 and 1310000 form the runs 130 (two
        // segments) and 131.
        const QString prefix = merged.segments.at(first).left(length);
        int end = first;
        int count = 0;
        while (end < segmentCount && merged.segments.at(end).left(length) == prefix) {
            count += merged.numbers.at(end).size();
            ++end;
        }
        // A run whose segments hold no suffixes produces no file.
        if (count > 0) {
            const QString counted = m_basePath + QLatin1Char('_') + prefix + QLatin1Char('_')
                                    + QString::number(count) + kTxt;
            NumberTextFile file(NumberTextFile::workingPath(counted));
            if (!file.open())
                return failed(counted);
            for (int i = first; i < end; ++i) {
                if (m_stop) {
                    file.discard();
                    return stopped();
                }
                const QString &segment = merged.segments.at(i);
                for (const QString &suffix : merged.numbers.at(i))
                    file.writeLine(segment, suffix);
            }
            if (!commitFile(file, counted))
                return false;
        }
        // Progress is reported for the run's segments only after its file is committed, at
        // multiples of step and at the last segment.
        for (int i = first; i < end; ++i) {
            if (i % step == 0 || i == segmentCount - 1)
                emit progressUpdated(i + 1);
        }
        first = end;
    }
    return true;
}

// On success, the counted name is recorded so that a later stop can remove it.
bool NumberExport::commitFile(NumberTextFile &file, const QString &counted)
{
    // The user is told the name the file was to have.
    if (!file.commit(counted))
        return failed(counted);
    m_finished.append(counted);
    return true;
}

// It returns true, so finish() emits no failure for a stopped run.
bool NumberExport::stopped()
{
    m_stopped = true;
    return true;
}

bool NumberExport::failed(const QString &path)
{
    m_failedPath = path;
    return false;
}

// Working files are discarded by the write methods themselves. Here only counted files are
// removed, and exportFinished() goes out whatever the outcome.
void NumberExport::finish(bool written)
{
    // A stopped export holds part of the list: none of its files stays.
    if (m_stopped) {
        for (const QString &path : qAsConst(m_finished))
            QFile::remove(path);
    }
    if (!written)
        emit exportFailed(QStringLiteral("无法写入文件：")
                          + QDir::toNativeSeparators(m_failedPath));
    emit exportFinished();
}
