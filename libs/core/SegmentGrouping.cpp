/*
 * Groups entries by the 7-digit number in their segment, so that entries sharing a value sit
 * together. build() parses the segments in parallel parts, marks which values occur, and numbers
 * those values as groups in ascending order. It then counts each part's entries per group and
 * turns the counts into start offsets. Finally it scatters entry indices into m_order, so group g
 * spans m_order[m_groupStarts[g]] up to m_groupStarts[g+1], with entries kept in their original
 * order.
 */
#include "SegmentGrouping.h"

#include "ParallelFor.h"

#include <atomic>
#include <memory>

namespace {

constexpr int kSegmentLength = 7;
// One slot for every value from 0000000 to 9999999, so a value indexes present and groupOf
// directly.
constexpr int kSegmentValues = 10000000;

// The value of 7 ASCII digits, otherwise -1.
int segmentValue(const QString &text)
{
    if (text.size() != kSegmentLength)
        return -1;
    int value = 0;
    for (const QChar character : text) {
        const ushort unit = character.unicode();
        if (unit < '0' || unit > '9')
            return -1;
        // For example, "0012345" gives 12345.
        value = value * 10 + (unit - '0');
    }
    return value;
}

} // namespace

bool SegmentGrouping::build(const QStringList &segments, int entries)
{
    // On a false return these stay emptied, with m_groupStarts holding just {0}.
    m_order.clear();
    m_groupStarts.assign(1, 0);
    const int parts = parallelWorkersFor(entries);
    const auto partBegin = [entries, parts](int part) {
        // The qint64 keeps entries*part from overflowing; for example, 10 entries in 3 parts give
        // bounds 0, 3, 6 and 10.
        return int(qint64(entries) * part / parts);
    };

    // Each entry's segment value, and which values occur.
    std::vector<int> values(static_cast<size_t>(entries));
    std::unique_ptr<std::atomic<unsigned char>[]> present(
        new std::atomic<unsigned char>[kSegmentValues]());
    std::atomic_bool valid{true};
    parallelFor(parts, [&](int part, int) {
        // Once any part finds a bad segment, valid ends the other parts early.
        for (int entry = partBegin(part); entry < partBegin(part + 1) && valid; ++entry) {
            const int value = segmentValue(segments.at(entry));
            if (value < 0) {
                valid = false;
                return;
            }
            values[size_t(entry)] = value;
            present[value].store(1, std::memory_order_relaxed);
        }
    });
    if (!valid)
        return false;

    // Group numbers in segment order; only the slots of values that occur are written.
    std::unique_ptr<int[]> groupOf(new int[kSegmentValues]);
    int groups = 0;
    // Scanning values upward makes group numbers follow segment order.
    for (int value = 0; value < kSegmentValues; ++value) {
        if (present[value].load(std::memory_order_relaxed))
            groupOf[value] = groups++;
    }
    present.reset();

    // Each part's entries per group, then a stable scatter: part by part, entry by entry.
    std::vector<std::vector<int>> counts(static_cast<size_t>(parts),
                                         std::vector<int>(static_cast<size_t>(groups)));
    parallelFor(parts, [&](int part, int) {
        std::vector<int> &count = counts[size_t(part)];
        for (int entry = partBegin(part); entry < partBegin(part + 1); ++entry) {
            int &group = values[size_t(entry)];
            // values is reused in place, and from here on holds group numbers.
            group = groupOf[group];
            ++count[size_t(group)];
        }
    });
    m_groupStarts.assign(size_t(groups) + 1, 0);
    for (int group = 0; group < groups; ++group) {
        int start = m_groupStarts[size_t(group)];
        for (int part = 0; part < parts; ++part) {
            const int count = counts[size_t(part)][size_t(group)];
            // Each count becomes that part's first slot in the group; with counts 2 and 1 and
            // start 5, part 0 writes 5–6 and part 1 writes 7.
            counts[size_t(part)][size_t(group)] = start;
            start += count;
        }
        m_groupStarts[size_t(group) + 1] = start;
    }
    m_order.resize(size_t(entries));
    parallelFor(parts, [&](int part, int) {
        std::vector<int> &next = counts[size_t(part)];
        for (int entry = partBegin(part); entry < partBegin(part + 1); ++entry)
            m_order[size_t(next[size_t(values[size_t(entry)])]++)] = entry;
    });
    return true;
}
