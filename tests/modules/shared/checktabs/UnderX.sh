#!/bin/sh
# Runs a test program in a folder of its own (RunInOwnFolder.sh) on an Xvfb screen of
# 1280 x 1024 managed by the window manager Openbox, as a keyboard user's desktop is: the
# program's windows take the X server's keys.
# UnderX.sh <folder> <program> [arguments...]
set -eu
folder=$1
shift
mkdir -p "$folder"
unset QT_QPA_PLATFORM
xvfb-run -a -s "-screen 0 1280x1024x24" sh -c '
    folder=$1 runner=$2
    shift 2
    # The program starts once the window manager manages the screen.
    rm -f "$folder/wm-ready"
    openbox --startup "touch $folder/wm-ready" &
    wm=$!
    while [ ! -e "$folder/wm-ready" ]; do
        kill -0 $wm 2> /dev/null || { echo "the window manager did not start"; exit 1; }
        sleep 0.1
    done
    status=0
    sh "$runner" "$folder/run" "$@" || status=$?
    kill $wm
    wait $wm || true
    exit $status
' sh "$folder" "$(dirname "$0")/../../../support/RunInOwnFolder.sh" "$@"
