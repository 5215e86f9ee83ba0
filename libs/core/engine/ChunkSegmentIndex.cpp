/*
 * Maps segment values to entries in a linear-probing table whose slots carry a generation stamp:
 * clear() bumps the stamp, so every older slot counts as empty without being touched.
 */
#include "ChunkSegmentIndex_p.h"

#include <algorithm>

namespace {

// 2^11 slots: a chunk of 1000 number lines never fills more than half of them.
constexpr int kInitialBits = 11;

} // namespace

ChunkSegmentIndex::ChunkSegmentIndex()
    : m_slots(std::size_t(1) << kInitialBits)
    , m_shift(32 - kInitialBits)
{
}

void ChunkSegmentIndex::clear()
{
    ++m_generation;
    m_size = 0;
    // When the stamp wraps to 0, every slot is reset, because an old stamp could otherwise match
    // again.
    if (m_generation == 0) {
        // After 2^32 chunks the stamps wrap: start the table afresh.
        std::fill(m_slots.begin(), m_slots.end(), Slot());
        m_generation = 1;
    }
}

int ChunkSegmentIndex::findOrInsert(int segment, int newEntry)
{
    int slot = probe(segment);
    if (m_slots[slot].generation == m_generation)
        return m_slots[slot].entry;
    // Growth keeps at most half the slots in use, so probing always reaches a free slot.
    if (2 * (m_size + 1) > int(m_slots.size())) {
        grow();
        slot = probe(segment);
    }
    m_slots[slot] = {segment, newEntry, m_generation};
    ++m_size;
    return newEntry;
}

int ChunkSegmentIndex::probe(int segment) const
{
    const int mask = int(m_slots.size()) - 1;
    // The top bits of the 32-bit product pick the slot: with 2048 slots, 21 bits are shifted off
    // and 11 remain.
    int slot = int((quint32(segment) * 2654435761u) >> m_shift);
    while (m_slots[slot].generation == m_generation && m_slots[slot].segment != segment)
        slot = (slot + 1) & mask;
    return slot;
}

void ChunkSegmentIndex::grow()
{
    std::vector<Slot> old(m_slots.size() * 2);
    old.swap(m_slots);
    --m_shift;
    const quint32 generation = m_generation;
    for (const Slot &slot : old) {
        if (slot.generation != generation)
            continue;
        m_slots[probe(slot.segment)] = slot;
    }
}
