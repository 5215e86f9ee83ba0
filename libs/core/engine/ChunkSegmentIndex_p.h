#pragma once

#include <QtGlobal>

#include <vector>

// A position per segment value (of an entry within one chunk of an import, or of a consumer's
// segment text): an open-addressing table whose clear() takes constant time, so a consumer
// reuses it for every chunk without allocating per segment.
class ChunkSegmentIndex
{
public:
    ChunkSegmentIndex();

    void clear();
    // The entry stored for segment; when there is none, stores newEntry and returns it.
    int findOrInsert(int segment, int newEntry);

private:
    struct Slot
    {
        int segment = 0;
        int entry = 0;
        quint32 generation = 0;
    };

    int probe(int segment) const;
    void grow();

    std::vector<Slot> m_slots;
    quint32 m_generation = 1;
    int m_size = 0;
    int m_shift = 0;
};
