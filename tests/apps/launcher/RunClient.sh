#!/bin/sh
# Starts the built client as a user would, on an Xvfb screen of 1280 x 1024, from a copy of
# its program folder; waits for the window "Halvane2021", takes a picture of the screen
# (HalvaneApp/MainWindow.png under KOV_SCREENSHOT_DIR), closes the window as a window
# manager's close button does, and checks where the window stood and that the client ended
# with status 0.
# With "broken-restore", a restore is staged whose segment database was cut to 4 KB: the
# client must start all the same, with its databases as they were, the staged set kept aside.
# RunClient.sh <HalvaneApp> <kovxdriver> <folder of the pristine database files> <work folder> [broken-restore]
set -eu
app=$1 driver=$2 databases=$3 work=$4 mode=${5:-}
. "$(dirname "$0")/ClientFolder.sh"
prepare_client_folder "$app" "$databases" "$work"
if [ "$mode" = broken-restore ]; then
    cp "$work/bin/sys.db" "$work/bin/sys.kovbak"
    head -c 4096 "$work/bin/mseg.db" > "$work/bin/mseg.kovbak"
    cp "$work/Data/user.db" "$work/Data/user.kovbak"
    mkdir -p "$work/before"
    cp "$work/bin/sys.db" "$work/bin/mseg.db" "$work/Data/user.db" "$work/before/"
fi

shot=-
if [ -n "${KOV_SCREENSHOT_DIR:-}" ] && [ -z "$mode" ]; then
    mkdir -p "$KOV_SCREENSHOT_DIR/HalvaneApp"
    shot=$KOV_SCREENSHOT_DIR/HalvaneApp/MainWindow.png
fi
export XDG_RUNTIME_DIR="$work/runtime" XDG_CONFIG_HOME="$work/config"
unset QT_QPA_PLATFORM
cd "$work/bin"
xvfb-run -a -s "-screen 0 1280x1024x24" sh -c '
    ./HalvaneApp &
    client=$!
    if ! geometry=$("$0" Halvane2021 "$1" 120); then
        kill $client
        wait $client || true
        echo "no window Halvane2021"
        exit 1
    fi
    status=0
    wait $client || status=$?
    echo "window at $geometry, exit status $status"
    [ "$geometry" = "128 132 1024 720" ] && [ "$status" -eq 0 ]
' "$driver" "$shot"
if [ "$mode" = broken-restore ]; then
    # Each database is the one it was before (the client has since written to its own files,
    # so the segment database, which it only reads, is compared byte for byte) and the staged
    # files lie aside under their staged names with the time stamp.
    for staged in bin/sys bin/mseg Data/user; do
        set -- "$work/$staged".kovbak.*
        [ -f "$1" ] || { echo "no $staged.kovbak.<stamp>"; exit 1; }
        [ ! -e "$work/$staged.kovbak" ] || { echo "$staged.kovbak still staged"; exit 1; }
    done
    cmp "$work/before/mseg.db" "$work/bin/mseg.db"
    head -c 4096 "$work/before/mseg.db" | cmp - "$work/bin"/mseg.kovbak.*
    echo "broken restore rolled back"
fi
