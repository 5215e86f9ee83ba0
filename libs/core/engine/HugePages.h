#pragma once

#include "kovcore_global.h"

// Number lists of millions of entries touch hundreds of megabytes at once. With 4 KiB pages
// each first touch of a page is a fault, and on virtual machines a slow one (there the moves
// of a 10-million-number list spent most of their time in them). glibc's allocator asks for
// transparent huge pages for its large blocks when its "glibc.malloc.hugetlb" tunable says so,
// but it reads its tunables only when a program starts.
class KOVCORE_EXPORT HugePages
{
public:
    // Called first thing in main(), before anything allocates: starts the program again, in
    // the same process, with that tunable added to GLIBC_TUNABLES, unless the system has no
    // transparent huge pages or GLIBC_TUNABLES already sets it. The restarted program gives
    // GLIBC_TUNABLES back its earlier value, so that the programs it starts inherit nothing.
    // Returns when the program goes on as it is (it is the restarted one, no restart was
    // needed, or the restart failed).
    static void restartWithHugePages(char *argv[]);
};
