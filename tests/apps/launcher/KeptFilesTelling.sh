#!/bin/sh
# The built client started over 5,000 kept files of a working folder that waits (an export
# running on another machine: its journal written just now), on an Xvfb screen with a window
# manager (Openbox, Fluxbox or none), with the driver KeyPressesDriver loaded into it: twice
# with its row m (keys typed while the message of the kept files shows, then F6 and Escape,
# then a click on the message's text, F6 and Return), then <runs> times for each delay of its row x (the window closed 50, 200
# and 1,000 ms into the telling). Each client must end with status 0 by itself, after a close
# within the test's bound; after each, the lock is free and all 5,000 kept files are there.
# Prints the time from each close to the client's end.
# KeptFilesTelling.sh <HalvaneApp> <driver library> <kovkeptfolder> <folder of the pristine
#                     database files> <work folder> [runs] [openbox | fluxbox | none]
set -eu
app=$1 driver=$2 tool=$3 databases=$4 work=$5 runs=${6:-1} wm=${7:-openbox}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/ClientFolder.sh"
prepare_client_folder "$app" "$databases" "$work"
unset QT_QPA_PLATFORM
export XDG_RUNTIME_DIR="$work/runtime" XDG_CONFIG_HOME="$work/config"
mkdir -p "$work/share"
kept=$("$tool" "$work/share" 5000)
cd "$work/bin"

# The desktop, once; the clients one after another on it.
xvfb-run -a -s "-screen 0 1280x1024x24" sh -c '
    driver=$1 work=$2 kept=$3 runs=$4 waits_end=$5 wm_name=$6
    # The window manager, once it manages the screen: Openbox says so itself, Fluxbox by the
    # window it names on the root window for the hints it supports.
    case $wm_name in
    openbox) openbox --startup "touch $work/wm-ready" & ;;
    fluxbox) mkdir -p "$work/home"; HOME="$work/home" fluxbox > "$work/fluxbox.log" 2>&1 & ;;
    # Nothing makes a window active: the driver clicks it, as its user does.
    none) touch "$work/wm-ready"; export KOV_DRIVER_CLICK_WINDOW=1 ;;
    *) echo "no window manager $wm_name"; exit 1 ;;
    esac
    wm=$!
    [ $wm_name = none ] || trap "kill $wm 2> /dev/null || true" EXIT
    while [ ! -e "$work/wm-ready" ]; do
        if [ $wm_name = fluxbox ] && xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"; then
            break
        fi
        kill -0 $wm 2> /dev/null || { echo "the window manager did not start"; exit 1; }
        sleep 0.1
    done
    files() { find "$kept" -name "f*.txt" | wc -l; }
    # client <rows> <close ms>: one client with the driver; its status, its log in $work/client.log.
    client() {
        status=0
        left=$((waits_end - $(date +%s)))
        [ $left -gt 0 ] || left=1
        KOV_DRIVER_ROWS=$1 KOV_DRIVER_CLOSE_MS=$2 KOV_DRIVER_MESSAGE_KEY=${3:-} KOV_DRIVER_MESSAGE_CLICK=${4:-} \
            KOV_DRIVER_SECONDS=$((left * 9 / 10)) \
            LD_PRELOAD="$driver" timeout "$left" ./HalvaneApp > "$work/client.log" 2>&1 || status=$?
        ended=$(date +%s%3N)
        grep "^driver:" "$work/client.log" || true
        return $status
    }
    client m 0 Escape || { echo "row m, closed by Escape: exit status $?"; exit 1; }
    # Its text clicked before F6.
    client m 0 Return click || { echo "row m, clicked, closed by Return: exit status $?"; exit 1; }
    for delay in 50 200 1000; do
        run=1
        while [ $run -le $runs ]; do
            status=0
            client x $delay || status=$?
            closed=$(sed -n "s/^driver: row x: closing at \([0-9]*\) .*/\1/p" "$work/client.log")
            [ $status -eq 0 ] || { echo "closed $delay ms into the telling: exit status $status"; exit 1; }
            flock -n "$XDG_CONFIG_HOME/Halvane/Halvane.instance" true \
                || { echo "closed $delay ms into the telling: the lock is held"; exit 1; }
            [ "$(files)" -eq 5000 ] || { echo "closed $delay ms into the telling: $(files) kept files"; exit 1; }
            echo "closed $delay ms into the telling, run $run: the client ended $((ended - closed)) ms after the close"
            run=$((run + 1))
        done
    done
' sh "$driver" "$work" "$kept" "$runs" "$waits_end" "$wm"
