#!/usr/bin/env bash
# Sets up this machine, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
./tools/build.sh
jobs=$(nproc 2>/dev/null || echo 2)
# One test per core. The machine is rarely idle (other builds, clients, probes), and the long
# tests compute: each test beyond a core only stretches the others towards their limits. On 8
# cores beside other work (load 12-17), the suite took 173 s at 8 at once and 256 s at 4;
# three per core, with a build of another tree beside it, took tests past their limits.
(cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "$jobs" "$@")

# Short fuzzing runs of the parsers of outside input, in a sanitizer build of their own that
# compiles only what the fuzz targets need (tests/fuzz/README.md).
if command -v clang++ >/dev/null; then
    generator=()
    command -v ninja >/dev/null && [ ! -f build-fuzz/Makefile ] && generator=(-G Ninja)
    cmake -S . -B build-fuzz "${generator[@]}" -DKOV_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++ \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build build-fuzz --parallel "$jobs" --target kov_fuzz
    (cd build-fuzz && ctest --output-on-failure --parallel "$jobs" -L fuzz)
fi
