#pragma once

#include <QStringList>

#include <vector>

// The segment entries of a list grouped by segment text, without sorting the entries: groups
// ascend by segment, and each group lists its entries in storage order. For callers to whom
// the order of a segment's entries does not matter (the join followed by a sort of every
// suffix list). Built on several threads.
class SegmentGrouping
{
public:
    // Groups entries 0 .. entries - 1; false (and no groups) unless every segment text of
    // them is 7 ASCII digits.
    bool build(const QStringList &segments, int entries);

    int groupCount() const { return int(m_groupStarts.size()) - 1; }
    int groupSize(int group) const { return m_groupStarts[group + 1] - m_groupStarts[group]; }
    // The entries of group, in storage order.
    const int *begin(int group) const { return m_order.data() + m_groupStarts[group]; }
    const int *end(int group) const { return m_order.data() + m_groupStarts[group + 1]; }
    // The group of entry: lets a walk in storage order sort entries into their groups.
    int groupOf(int entry) const { return m_groupOf[size_t(entry)]; }

private:
    std::vector<int> m_order;
    std::vector<int> m_groupOf;
    std::vector<int> m_groupStarts;
};
