#!/usr/bin/env bash
# Sets up this machine, builds everything and starts the client from its program folder.
set -euo pipefail
cd "$(dirname "$0")"
./tools/build.sh
cd build/bin
if [ ! -x ./HalvaneApp ]; then
    echo "Built into build/bin:"
    ls -1
    exit 0
fi
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a ./HalvaneApp "$@"
fi
exec ./HalvaneApp "$@"
