#pragma once

#include "ParallelFor_p.h"

#include <QtGlobal>

#include <atomic>
#include <memory>

// A cell for every value a segment of up to 7 digits can have (0 .. 9,999,999), each 0 at
// first: the engine's one table for turning the segment values of millions of entries into what
// they stand for without sorting or hashing them. Walks on any number of threads mark the values
// present; each marked value is then given its meaning once, in ascending order, and the entries
// read it back. Cell is as wide as the meanings need (a rank, a carrier).
template<typename Cell>
class SegmentValueTable
{
public:
    static constexpr int kValues = 10000000;

    SegmentValueTable() : m_cells(new std::atomic<Cell>[kValues]()) {}

    // Marks value as present; any thread.
    void mark(int value) { m_cells[value].store(Cell(1), std::memory_order_relaxed); }

    // Gives every marked value, in ascending order, the cell meaning(value); one thread, after
    // the marking walks.
    template<typename Meaning>
    void giveMarked(Meaning meaning)
    {
        for (int value = 0; value < kValues; ++value) {
            if (m_cells[value].load(std::memory_order_relaxed) != 0)
                m_cells[value].store(meaning(value), std::memory_order_relaxed);
        }
    }

    Cell at(int value) const { return m_cells[value].load(std::memory_order_relaxed); }

    // Replaces each of values[0 .. count - 1], segment values, by its rank among their distinct
    // values (0 for the smallest), on several threads; returns how many distinct values there are.
    static int rank(Cell *values, int count)
    {
        SegmentValueTable table;
        const int parts = parallelWorkersFor(count);
        parallelFor(parts, [&](int part, int) {
            const int end = int(qint64(count) * (part + 1) / parts);
            for (int i = int(qint64(count) * part / parts); i < end; ++i)
                table.mark(int(values[i]));
        });
        Cell ranks = 0;
        table.giveMarked([&ranks](int) { return ranks++; });
        parallelFor(parts, [&](int part, int) {
            const int end = int(qint64(count) * (part + 1) / parts);
            for (int i = int(qint64(count) * part / parts); i < end; ++i)
                values[i] = table.at(int(values[i]));
        });
        return int(ranks);
    }

private:
    std::unique_ptr<std::atomic<Cell>[]> m_cells;
};
