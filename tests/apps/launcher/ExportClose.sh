#!/bin/sh
# Starts the built client with the driver ExportCloseDriver loaded into it (offscreen); the
# driver closes the main window during a large export by carrier. Checks that the client ended
# with status 0 within the time allowed, that the close came while the export's working file
# was there, and that the export folder holds no file afterwards: no file with a final
# (counted) name holds part of the list, and the working files are gone.
# ExportClose.sh <HalvaneApp> <driver library> <folder of the pristine database files> <work folder> <numbers>
set -eu
app=$1 driver=$2 databases=$3 work=$4 count=$5
. "$(dirname "$0")/ClientFolder.sh"
prepare_client_folder "$app" "$databases" "$work"
mkdir -p "$work/export"

export XDG_RUNTIME_DIR="$work/runtime" XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=offscreen
export KOV_DRIVER_EXPORT_DIR="$work/export" KOV_DRIVER_NUMBERS="$count"
cd "$work/bin"
status=0
LD_PRELOAD="$driver" timeout "$(seconds_left)" ./HalvaneApp || status=$?
echo "exit status $status"
[ "$status" -eq 0 ] || exit 1
[ -f "$work/at-close.txt" ] || { echo "the window was not closed during the export"; exit 1; }
echo "at the close:"; cat "$work/at-close.txt"
# Working files only: the close came before any file took its final (counted) name.
if grep -q '_[0-9][0-9]*\.txt$' "$work/at-close.txt"; then echo "the export had ended at the close"; exit 1; fi
left=$(ls -A "$work/export")
[ -z "$left" ] || { echo "left in the export folder:"; echo "$left"; exit 1; }
echo "nothing left in the export folder"
