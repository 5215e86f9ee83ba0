#pragma once

#include <QString>

#include <vector>

// What one thread of a move keeps per segment of 7 digits (its own copy of the text and the
// move's verdict), found by the segment's value in one open-addressed table: a walk over
// millions of entries asks for a segment at every entry, and a hash of separate nodes waits on
// a scattered node each time.
class SegmentRecords
{
public:
    struct Record
    {
        int value = -1;
        int verdict = 0;
        QString text;
    };

    // The record of value (0 or more); a new one, with found false, has only its value set.
    // The reference holds until the next call.
    Record &find(int value, bool *found)
    {
        // At most half the slots in use keeps the runs short.
        if (2 * (m_used + 1) > int(m_slots.size()))
            grow();
        size_t slot = slotOf(value);
        while (m_slots[slot].value >= 0 && m_slots[slot].value != value)
            slot = (slot + 1) & (m_slots.size() - 1);
        Record &record = m_slots[slot];
        *found = record.value == value;
        if (!*found) {
            record.value = value;
            ++m_used;
        }
        return record;
    }
    // Starts loading where find(value) looks first.
    void prefetch(int value) const
    {
        if (value >= 0 && !m_slots.empty())
            __builtin_prefetch(&m_slots[slotOf(value)]);
    }

private:
    size_t slotOf(int value) const { return (quint32(value) * 2654435761u) >> m_shift; }
    void grow();

    std::vector<Record> m_slots;
    int m_used = 0;
    int m_shift = 32;
};
