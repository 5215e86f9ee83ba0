#!/bin/sh
# Starts the built client with the driver KeyPressesDriver loaded into it, on an Xvfb screen
# of 1280 x 1024 with the window manager Openbox and the X server's own auto-repeat on (after
# 500 ms, 30 a second), as a keyboard user's desktop has it. The driver presses keys through
# the X server and checks what each press did (KeyPressesDriver.cpp names its rows); the
# client must end with status 0.
# KeyPresses.sh <HalvaneApp> <driver library> <folder of the pristine database files> <work folder>
set -eu
app=$1 driver=$2 databases=$3 work=$4
. "$(dirname "$0")/ClientFolder.sh"
prepare_client_folder "$app" "$databases" "$work"
printf '13800138000\n13912345678\n15000000001\n' > "$work/numbers.txt"
echo "a backup of an earlier day" > "$work/existing.bak"
# A folder of the save dialogs, other than the client's working folder, holding a folder.
mkdir -p "$work/saves/existdir" "$work/completion"
: > "$work/completion/a  b  c.txt"
: > "$work/completion/a  b  c d.txt"

export XDG_RUNTIME_DIR="$work/runtime" XDG_CONFIG_HOME="$work/config"
export KOV_DRIVER_NUMBERS_FILE="$work/numbers.txt" KOV_DRIVER_NUMBERS_COUNT=3
# The driver's waits end before the client is ended, so that it names what it waited for.
export KOV_DRIVER_BACKUP_FILE="$work/backup.bak" KOV_DRIVER_EXISTING_FILE="$work/existing.bak"
export KOV_DRIVER_COMPLETION_FOLDER="$work/completion" KOV_DRIVER_SAVE_FOLDER="$work/saves"
export KOV_DRIVER_SECONDS="$(( $(seconds_left) * 9 / 10 ))"
unset QT_QPA_PLATFORM
cd "$work/bin"
status=0
# The X server's own auto-repeat on, as a keyboard user's desktop has it.
run_client_on_desktop "$driver" "$work" '
    xset r on
    xset r rate 500 30
    xset q | grep -q "auto repeat:  on" || { echo "no auto-repeat"; exit 1; }
' || status=$?
echo "exit status $status"
[ "$status" -eq 0 ]
