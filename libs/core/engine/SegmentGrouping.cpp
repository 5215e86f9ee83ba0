#include "SegmentGrouping_p.h"

#include "NumberDigits_p.h"
#include "ParallelFor_p.h"
#include "SegmentValueTable_p.h"

#include <algorithm>
#include <atomic>

namespace {

// From this many entries on, segments are grouped through a table of every value.
constexpr int kTableFrom = 50000;

} // namespace

bool SegmentGrouping::build(const QStringList &segments, int entries)
{
    m_order.clear();
    m_groupOf.clear();
    m_groupStarts.assign(1, 0);
    const int parts = parallelWorkersFor(entries);
    const auto partBegin = [entries, parts](int part) {
        return int(qint64(entries) * part / parts);
    };

    // Each entry's segment value.
    std::vector<int> values(static_cast<size_t>(entries));
    std::atomic_bool valid{true};
    parallelFor(parts, [&](int part, int) {
        for (int entry = partBegin(part); entry < partBegin(part + 1) && valid; ++entry) {
            const int value = NumberDigits::segmentValue(segments.at(entry));
            if (value < 0) {
                valid = false;
                return;
            }
            values[size_t(entry)] = value;
        }
    });
    if (!valid)
        return false;

    // Group numbers in segment order: through a table of every value for many entries, by
    // searching the sorted distinct values for few.
    int groups = 0;
    if (entries >= kTableFrom) {
        groups = SegmentValueTable<int>::rank(values.data(), entries);
    } else {
        std::vector<int> distinct(values);
        std::sort(distinct.begin(), distinct.end());
        distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
        for (int &value : values)
            value = int(std::lower_bound(distinct.cbegin(), distinct.cend(), value)
                        - distinct.cbegin());
        groups = int(distinct.size());
    }

    // Each part's entries per group, then a stable scatter: part by part, entry by entry.
    std::vector<std::vector<int>> counts(static_cast<size_t>(parts),
                                         std::vector<int>(static_cast<size_t>(groups)));
    parallelFor(parts, [&](int part, int) {
        std::vector<int> &count = counts[size_t(part)];
        for (int entry = partBegin(part); entry < partBegin(part + 1); ++entry)
            ++count[size_t(values[size_t(entry)])];
    });
    m_groupStarts.assign(size_t(groups) + 1, 0);
    for (int group = 0; group < groups; ++group) {
        int start = m_groupStarts[size_t(group)];
        for (int part = 0; part < parts; ++part) {
            const int count = counts[size_t(part)][size_t(group)];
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
    m_groupOf.swap(values);
    return true;
}
