#pragma once

#include "kovcore_global.h"

// The core library's module class: stateless helpers shared by the number workers and the
// pages that drive them.
class KOVCORE_EXPORT KOVCore
{
public:
    KOVCore() = default;

    // The number of batches of size items needed for total items: the ceiling of
    // total / size, and at least 1. Callers pass total >= 0 and size >= 1.
    static int getBatchGroups(int total, int size);
};
