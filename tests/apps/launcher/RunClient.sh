#!/bin/sh
# Starts the built client as a user would, on an Xvfb screen of 1280 x 1024, from a copy of
# its program folder; waits for the window "Halvane2021", takes a picture of the screen
# (HalvaneApp/MainWindow.png under KOV_SCREENSHOT_DIR), closes the window as a window
# manager's close button does, and checks where the window stood and that the client ended
# with status 0.
# RunClient.sh <HalvaneApp> <kovxdriver> <folder of the pristine database files> <work folder>
set -eu
app=$1 driver=$2 databases=$3 work=$4
bin=$(dirname "$app")

rm -rf "$work"
mkdir -p "$work/bin" "$work/Data" "$work/runtime" "$work/config"
chmod 700 "$work/runtime"
# The program and its databases are copies (the client finds its folder from its own file
# and writes its databases), the databases fresh from the build; everything else is the build's.
for file in "$bin"/*; do
    case $(basename "$file") in
        HalvaneApp|sys.db|mseg.db) ;;
        *) ln -s "$file" "$work/bin/" ;;
    esac
done
cp "$app" "$databases/sys.db" "$databases/mseg.db" "$work/bin/"
cp "$databases/user.db" "$work/Data/user.db"

shot=-
if [ -n "${KOV_SCREENSHOT_DIR:-}" ]; then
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
