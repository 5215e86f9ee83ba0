#pragma once

#include <cstdio>
#include <cstdlib>

// A benchmark times stores that are stored: one that is not ends the process with a non-zero
// status, naming what was not stored, rather than printing the figures of work not done.
namespace BenchStore {

inline void require(bool stored, const char *what)
{
    if (stored)
        return;
    std::fprintf(stderr, "not stored: %s\n", what);
    std::exit(1);
}

// The writers that answer 0 when they stored what they were given.
inline void require(int answer, const char *what)
{
    require(answer == 0, what);
}

} // namespace BenchStore
