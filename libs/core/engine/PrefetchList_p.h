#pragma once

#include <QStringList>

// Starts loading the items of list: the lists of a model live apart in memory, and a walk
// over millions of them waits on each one unless it is fetched some steps ahead.
inline void prefetchList(const QStringList &list)
{
    __builtin_prefetch(&*list.constBegin());
}
