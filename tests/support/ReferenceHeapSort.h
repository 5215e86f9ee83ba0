#pragma once

#include <QList>
#include <QStringList>

// The number model's heap sort of segments exactly as its contract gives it: a max-heap on the
// segments' text order, each swap moving a segment together with its suffix list. Tests compare
// the model's faster sort with it, the order it leaves equal segments in included.
namespace ReferenceHeapSort {

inline void siftDown(QStringList &segments, QList<QStringList> &numbers, int start, int n)
{
    int i = start;
    while (2 * i + 1 < n) {
        int c = 2 * i + 1;
        if (2 * i + 2 < n && segments[2 * i + 1] < segments[2 * i + 2])
            c = 2 * i + 2;
        if (!(segments[i] < segments[c]))
            break;
        segments.swapItemsAt(i, c);
        numbers.swapItemsAt(i, c);
        i = c;
    }
}

inline void sort(QStringList &segments, QList<QStringList> &numbers)
{
    const int n = segments.size();
    for (int i = n / 2 - 1; i >= 0; --i)
        siftDown(segments, numbers, i, n);
    for (int k = n - 1; k >= 1; --k) {
        segments.swapItemsAt(0, k);
        numbers.swapItemsAt(0, k);
        siftDown(segments, numbers, 0, k);
    }
}

} // namespace ReferenceHeapSort
