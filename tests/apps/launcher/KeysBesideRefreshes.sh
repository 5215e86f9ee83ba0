#!/bin/sh
# The built client, signed in against RefreshingHost.py, whose number-check, anti-abuse and
# quick-check tasks keep running, on an Xvfb screen with Openbox: the driver KeyPressesDriver
# (its rows given, r unless named) types keys through the X server while the checks' syncs
# redraw their tables and replies come, and each key must arrive where it was typed; the client
# must end with status 0.
# KeysBesideRefreshes.sh <HalvaneApp> <driver library> <folder of the pristine database files>
#                        <database key file> <work folder> [rows]
set -eu
app=$1 driver=$2 databases=$3 key=$4 work=$5 rows=${6:-r}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/ClientFolder.sh"
. "$here/../../../bench/client/PointAtHost.sh"
prepare_client_folder "$app" "$databases" "$work"

# The files by which the driver has a batch leave the list and lets a held reply go.
export KOV_HOST_DROP="$work/drop-B-2" KOV_HOST_REPLY_GATE="$work/reply-gate"
export KOV_DRIVER_DROP_FILE="$KOV_HOST_DROP" KOV_DRIVER_REPLY_GATE="$KOV_HOST_REPLY_GATE"
# A folder of the save dialogs, other than the client's working folder, holding a folder.
mkdir -p "$work/saves/existdir"
export KOV_DRIVER_SAVE_FOLDER="$work/saves"
python3 "$here/RefreshingHost.py" "$work/port" "$work/requests.log" &
host=$!
trap 'kill $host 2> /dev/null || true' EXIT
while [ ! -f "$work/port" ]; do
    kill -0 "$host" 2> /dev/null || { echo "the fake host did not start"; exit 1; }
    sleep 0.1
done
port=$(cat "$work/port")
point_at_host "$key" "$work/bin/sys.db" "$port"

unset QT_QPA_PLATFORM http_proxy https_proxy HTTP_PROXY HTTPS_PROXY all_proxy ALL_PROXY
export XDG_RUNTIME_DIR="$work/runtime" XDG_CONFIG_HOME="$work/config"
export KOV_SERVICE_PORT="$port" KOV_WOOL_HOST=127.0.0.1 KOV_DRIVER_ROWS="$rows"
export KOV_DRIVER_SECONDS="$(( $(seconds_left) * 9 / 10 ))"
cd "$work/bin"
status=0
run_client_on_desktop "$driver" "$work" || status=$?
echo "exit status $status"
[ "$status" -eq 0 ]
