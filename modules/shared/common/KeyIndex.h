#pragma once

#include "ListReader.h"

#include <QHash>
#include <QVector>

// The rows of a list by their keys, in one table of row numbers (open addressing): a list of
// hundreds of thousands of rows costs one allocation, made and freed at once, where a hash of
// its keys costs one a row, which a tab going waits for. keyOf gives a row's key (qHash'ed under
// the process's seed, compared by ==); the index refers to the rows, which stay as they are
// while it is used.
template<typename Row, typename Key>
class KeyIndex
{
public:
    using KeyOf = Key (*)(const Row &row);
    using Counts = bool (*)(const Row &row);

    // Indexes the rows that count (all without counts). On a reader's thread asked to stop it
    // ends early (ListReader::stopAsked), its index unfinished.
    KeyIndex(const QVector<Row> &rows, KeyOf keyOf, Counts counts = nullptr)
        : m_rows(rows)
        , m_keyOf(keyOf)
    {
        int counted = 0;
        for (const Row &row : rows)
            counted += !counts || counts(row);
        int size = 16;
        while (size < 2 * counted)
            size *= 2;
        m_slots.fill(-1, size);
        for (int row = 0; row < rows.size() && !ListReader::stopAsked(row); ++row) {
            if (counts && !counts(rows.at(row)))
                continue;
            const int slot = slotOf(keyOf(rows.at(row)));
            if (m_slots.at(slot) >= 0)
                m_repeats = true;
            else
                m_slots[slot] = row;
        }
    }

    // The row of key; -1 when none.
    int find(const Key &key) const { return m_slots.at(slotOf(key)); }
    // Whether two rows that count share a key (the index holds the first).
    bool repeats() const { return m_repeats; }

private:
    // The slot of key's row, or the free slot where it goes.
    int slotOf(const Key &key) const
    {
        const int mask = m_slots.size() - 1;
        for (int slot = int(qHash(key, uint(qGlobalQHashSeed())) & uint(mask));; slot = (slot + 1) & mask) {
            const int row = m_slots.at(slot);
            if (row < 0 || m_keyOf(m_rows.at(row)) == key)
                return slot;
        }
    }

    const QVector<Row> &m_rows;
    KeyOf m_keyOf;
    QVector<int> m_slots;
    bool m_repeats = false;
};
