#!/usr/bin/env bash
# Sets up this machine, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
./tools/build.sh
jobs=$(nproc 2>/dev/null || echo 2)
# One test per core: the machine is rarely idle, and the long tests compute. Measured on 8
# cores: quiet, 113 s at 8 at once; beside a build of another tree at 16 jobs (load 15-27),
# 181 s at 8, the slowest test at 36 % of its limit, and 136 s at 24, tests at up to 84 % of
# their limits (three per core had taken tests past them).
(cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "$jobs" "$@")

# Short fuzzing runs of the parsers of outside input, and the tests whose guards only a sanitizer
# sees (a use of what exit destroyed: tests/sanitized), in a sanitizer build of their own that
# compiles only what they need (tests/fuzz/README.md).
if command -v clang++ >/dev/null; then
    generator=()
    command -v ninja >/dev/null && [ ! -f build-fuzz/Makefile ] && generator=(-G Ninja)
    cmake -S . -B build-fuzz "${generator[@]}" -DKOV_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++ \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build build-fuzz --parallel "$jobs" --target kov_fuzz kov_sanitized
    (cd build-fuzz && ctest --output-on-failure --parallel "$jobs" -L 'fuzz|sanitized')
fi
