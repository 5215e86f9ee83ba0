#pragma once

#include "ParallelFor_p.h"

#include <QList>

#include <numeric>

// Lists of millions of items are laid out in blocks and filled on all threads: appending them
// one by one costs a call per item.

// Appends count default items to list, which holds no other reference to its items: copying a
// block of them is a loop without a call per item.
template<typename List>
void appendDefaults(List &list, int count)
{
    constexpr int kBlock = 4096;
    List block;
    block.reserve(kBlock);
    for (int i = 0; i < qMin(count, kBlock); ++i)
        block.append(typename List::value_type());
    for (; count >= kBlock; count -= kBlock)
        list += block;
    list += block.mid(0, count);
}

// 0 .. count - 1.
inline QList<int> countingList(int count)
{
    QList<int> list;
    list.reserve(count);
    appendDefaults(list, count);
    const auto begin = list.begin();
    const int parts = parallelWorkersFor(count);
    parallelFor(parts, [begin, count, parts](int part, int) {
        const int first = int(qint64(count) * part / parts);
        const int end = int(qint64(count) * (part + 1) / parts);
        std::iota(begin + first, begin + end, first);
    });
    return list;
}
