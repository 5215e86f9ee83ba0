/*
 * Rounds total/size up to a batch count of at least one.
 */
#include "KOVCore.h"

int KOVCore::getBatchGroups(int total, int size)
{
    const int groups = total / size;
    if (total % size != 0)
        return groups + 1;
    return groups > 0 ? groups : 1;
}
