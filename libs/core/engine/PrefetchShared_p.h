#pragma once

#include <type_traits>

// Starts loading the data of an implicitly shared list or text. Its one member points to it:
// reading that pointer costs no wait, unlike asking where its items are, so a walk over
// millions of separately allocated lists can fetch some steps ahead without stalling.
template<typename Shared>
void prefetchShared(const Shared &shared)
{
    static_assert(std::is_standard_layout<Shared>::value && sizeof(Shared) == sizeof(void *),
                  "one pointer to shared data");
    __builtin_prefetch(*reinterpret_cast<void *const *>(&shared));
}
