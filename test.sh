#!/usr/bin/env bash
# Sets up this machine, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
./tools/build.sh
cd build
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "$(nproc 2>/dev/null || echo 2)" "$@"
