#!/usr/bin/env bash
# Sets up this machine, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
./tools/build.sh
jobs=$(nproc 2>/dev/null || echo 2)
# Most tests wait for servers, timers and threads rather than compute: three per core, and at
# least ten, which keeps two cores busy while the long tests wait.
parallel=$((3 * jobs))
[ "$parallel" -ge 10 ] || parallel=10
(cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "$parallel" "$@")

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
