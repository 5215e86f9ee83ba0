#!/usr/bin/env bash
# Sets up this machine, builds the programs (not the tests) and starts the client from its
# program folder.
set -euo pipefail
cd "$(dirname "$0")"
./tools/build.sh kov_programs
cd build/bin
if [ ! -x ./HalvaneApp ]; then
    echo "Built into build/bin:"
    ls -1
    exit 0
fi
if [ -z "${DISPLAY:-}" ]; then
    # xvfb-run's own screen (640 x 480) is smaller than the 1024 x 720 window.
    exec xvfb-run -a -s "-screen 0 1280x1024x24" ./HalvaneApp "$@"
fi
exec ./HalvaneApp "$@"
