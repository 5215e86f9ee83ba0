#!/bin/sh
# Starts the built client as a user would, on an Xvfb screen of 1280 x 1024, from a copy of
# its program folder; waits for the window "Halvane2021", takes a picture of the screen
# (HalvaneApp/MainWindow.png under KOV_SCREENSHOT_DIR), closes the window as a window
# manager's close button does, and checks where the window stood and that the client ended
# with status 0.
# Every run starts on a user folder as installed (0755, its files 0644) and checks that the
# client made it its user's alone: the folder 0700, the user database, the key of remembered
# passwords and a copy set aside by an earlier restore 0600.
# With "broken-restore", a restore is staged whose segment database was cut to 4 KB, and with
# "wrong-kind-restore" one whose system database is a copy of the segment database: the client
# tells that the restored copies were damaged in a message "Halvane", closed as a window
# manager closes it, and starts all the same, with its databases as they were, the staged set
# kept aside.
# With "left-settings-lock", a client killed while it wrote its settings left their lock file,
# empty, and a note of a working folder that is gone since: the client drops the note at start
# (a write of the settings) all the same, without waiting for the lock to grow old.
# With "foreign-runtime", XDG_RUNTIME_DIR is unset and the runtime folder Qt then falls back
# to, "<tmp>/runtime-<user>", belongs to another user (uid 65534; the tests run as root).
# RunClient.sh <HalvaneApp> <kovxdriver> <folder of the pristine database files> <work folder>
#              [broken-restore | wrong-kind-restore | left-settings-lock | foreign-runtime]
set -eu
app=$1 driver=$2 databases=$3 work=$4 mode=${5:-}
. "$(dirname "$0")/ClientFolder.sh"
prepare_client_folder "$app" "$databases" "$work"
private="Data/user.db Data/logon.key Data/user.20240101120000"
head -c 32 /dev/urandom > "$work/Data/logon.key"
cp "$work/Data/user.db" "$work/Data/user.20240101120000"
chmod 755 "$work/Data"
for file in $private; do chmod 644 "$work/$file"; done
mkdir -p "$work/before"
cp "$work/bin/sys.db" "$work/bin/mseg.db" "$work/Data/user.db" "$work/before/"
case $mode in
broken-restore)
    cp "$work/bin/sys.db" "$work/bin/sys.kovbak"
    head -c 4096 "$work/bin/mseg.db" > "$work/bin/mseg.kovbak"
    cp "$work/Data/user.db" "$work/Data/user.kovbak" ;;
wrong-kind-restore)
    cp "$work/bin/mseg.db" "$work/bin/sys.kovbak"
    cp "$work/bin/mseg.db" "$work/bin/mseg.kovbak"
    cp "$work/Data/user.db" "$work/Data/user.kovbak" ;;
left-settings-lock)
    settings=$work/config/Halvane
    mkdir -p "$settings" "$work/gone"
    chmod 700 "$work/config" "$settings"
    printf '[HKEY_CURRENT_USER]\nSoftware\\Halvane\\WorkingFolders\\0000000000000000000000000000000000000000=%s, %s\n' \
        "$work/gone/.kovwork-0000abcd" "$(stat -c %d "$work/gone")" > "$settings/registry.ini"
    : > "$settings/registry.ini.lock" ;;
foreign-runtime)
    runtime=${TMPDIR:-/tmp}/runtime-$(id -un)
    mkdir -p "$runtime"
    chown 65534:65534 "$runtime"
    unset XDG_RUNTIME_DIR ;;
esac

shot=-
if [ -n "${KOV_SCREENSHOT_DIR:-}" ] && [ -z "$mode" ]; then
    mkdir -p "$KOV_SCREENSHOT_DIR/HalvaneApp"
    shot=$KOV_SCREENSHOT_DIR/HalvaneApp/MainWindow.png
fi
[ "$mode" = foreign-runtime ] || export XDG_RUNTIME_DIR="$work/runtime"
export XDG_CONFIG_HOME="$work/config"
unset QT_QPA_PLATFORM
cd "$work/bin"
told=
case $mode in
broken-restore|wrong-kind-restore) told=Halvane ;;
esac
xvfb-run -a -s "-screen 0 1280x1024x24" sh -c '
    ./HalvaneApp &
    client=$!
    if [ -n "$3" ] && ! "$0" "$3" - "$2" >/dev/null; then
        kill $client
        wait $client || true
        echo "no message $3"
        exit 1
    fi
    if ! geometry=$("$0" Halvane2021 "$1" "$2"); then
        kill $client
        wait $client || true
        echo "no window Halvane2021"
        exit 1
    fi
    status=0
    wait $client || status=$?
    echo "window at $geometry, exit status $status"
    [ "$geometry" = "128 132 1024 720" ] && [ "$status" -eq 0 ]
' "$driver" "$shot" "$(seconds_left)" "$told"
for file in Data $private; do
    [ "$file" = Data ] && want=700 || want=600
    have=$(stat -c %a "$work/$file")
    [ "$have" = "$want" ] || { echo "$file has mode $have, not $want"; exit 1; }
done
echo "user folder 700, its files 600"
if [ "$mode" = broken-restore ] || [ "$mode" = wrong-kind-restore ]; then
    # Each database is the one it was before (the client has since written to its own files,
    # so the segment database, which it only reads, is compared byte for byte) and the staged
    # files lie aside under their staged names with the time stamp.
    for staged in bin/sys bin/mseg Data/user; do
        set -- "$work/$staged".kovbak.*
        [ -f "$1" ] || { echo "no $staged.kovbak.<stamp>"; exit 1; }
        [ ! -e "$work/$staged.kovbak" ] || { echo "$staged.kovbak still staged"; exit 1; }
    done
    have=$(stat -c %a "$work"/Data/user.kovbak.*)
    [ "$have" = 600 ] || { echo "the user database's staged copy set aside has mode $have"; exit 1; }
    cmp "$work/before/mseg.db" "$work/bin/mseg.db"
    if [ "$mode" = broken-restore ]; then
        head -c 4096 "$work/before/mseg.db" | cmp - "$work/bin"/mseg.kovbak.*
    else
        cmp "$work/before/mseg.db" "$work/bin"/sys.kovbak.*
    fi
    echo "$mode rolled back"
fi
if [ "$mode" = left-settings-lock ]; then
    ! grep -q WorkingFolders "$work/config/Halvane/registry.ini" || { echo "the note of a gone working folder stays"; exit 1; }
    echo "the note dropped"
fi
