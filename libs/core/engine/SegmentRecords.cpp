/*
 * Rehashes every record into a slot array twice as large, 1024 slots at first.
 */
#include "SegmentRecords_p.h"

#include <QtAlgorithms>

namespace {

constexpr int kFirstBits = 10;

} // namespace

void SegmentRecords::grow()
{
    std::vector<Record> old(m_slots.empty() ? size_t(1) << kFirstBits : m_slots.size() * 2);
    old.swap(m_slots);
    // 1024 slots give shift 22, so slotOf keeps the hash's top 10 bits.
    m_shift = 32 - qCountTrailingZeroBits(quint32(m_slots.size()));
    m_used = 0;
    for (Record &record : old) {
        // Empty slots hold value -1.
        if (record.value < 0)
            continue;
        bool found = false;
        Record &moved = find(record.value, &found);
        moved.verdict = record.verdict;
        moved.text.swap(record.text);
    }
}
