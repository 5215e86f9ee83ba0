#!/bin/sh
# selfselect-client.sh [--keep] <build folder>
#
# Starts the built client from a copy of its program folder on an Xvfb screen of 1280 x 1024,
# with every address it uses pointed at selfselect-host.py on 127.0.0.1, a fake sign-on and
# workbench service: any user and password sign in, and the task list of "实号快‘拣’" holds a
# task that stays "处理中", so that the page asks for its tasks every 5 s; "实号快检" lists a
# record that keeps checking and three finished ones (f2 to f4), and a city of "选择号段" loads
# for 1.5 s (selfselect-host.py says more). For checks by hand,
# by keys (xdotool) and pictures (xwd -id of a window). The script prints the work folder and
# the X display with its XAUTHORITY file (the environment for xdotool and xwd), then runs until
# the client ends. In the work folder, requests.log lists the host's requests ("grep -c
# GetZxshTaskInfo" counts the page's refreshes, and the running task's "实际下载量" shows the
# count of the refresh it came with; "grep DlShkjResultFile" names the record of each quick-check
# download) and client.log the client's output. Without a window
# manager the X focus stays where a closed window left it: "xdotool windowfocus" on the main
# window does what the manager would. --keep keeps the work folder.
#
# Needs the build's kov_programs, and xvfb-run, sqlcipher and python3.
set -eu

keep=no
if [ "${1:-}" = --keep ]; then
    keep=yes
    shift
fi
[ $# -eq 1 ] && [ -d "$1" ] || { echo "usage: $0 [--keep] <build folder>" >&2; exit 2; }
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
for tool in xvfb-run sqlcipher python3; do
    command -v "$tool" > /dev/null || { echo "$tool is missing" >&2; exit 1; }
done
for file in bin/HalvaneApp data/sys.db data/mseg.db data/user.db data/db.key; do
    [ -e "$build/$file" ] || { echo "$build/$file is missing: build kov_programs" >&2; exit 1; }
done
. "$here/../../tests/apps/launcher/ClientFolder.sh"
. "$here/PointAtHost.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/selfselect-client.XXXXXX")
host= client=
# An interrupted run ends the client first: xvfb-run then ends and takes its X server along.
cleanup() {
    [ -z "$client" ] || kill "$(cat "$work/client.pid" 2> /dev/null)" 2> /dev/null || true
    [ -z "$host" ] || kill "$host" 2> /dev/null || true
    wait 2> /dev/null || true
    if [ "$keep" = yes ]; then echo "work folder kept in $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

prepare_client_folder "$build/bin/HalvaneApp" "$build/data" "$work"
mkdir -p "$work/tmp" "$work/cache"
python3 "$here/selfselect-host.py" "$work/port" "$work/requests.log" &
host=$!
while [ ! -f "$work/port" ]; do
    kill -0 "$host" 2> /dev/null || { echo "the fake host did not start" >&2; exit 1; }
    sleep 0.2
done
port=$(cat "$work/port")
point_at_host "$build/data/db.key" "$work/bin/sys.db" "$port"
echo "work folder $work"

cd "$work/bin"
unset QT_QPA_PLATFORM http_proxy https_proxy HTTP_PROXY HTTPS_PROXY all_proxy ALL_PROXY
export XDG_RUNTIME_DIR="$work/runtime" XDG_CONFIG_HOME="$work/config" TMPDIR="$work/tmp"
export KOV_SERVICE_PORT="$port" KOV_WOOL_HOST=127.0.0.1
xvfb-run -a -s "-screen 0 1280x1024x24" \
    sh -c 'echo $$ > ../client.pid; echo "DISPLAY=$DISPLAY XAUTHORITY=$XAUTHORITY"; exec ./HalvaneApp' > "$work/client.log" 2>&1 &
client=$!
while ! grep -q '^DISPLAY=' "$work/client.log" 2> /dev/null; do
    kill -0 "$client" 2> /dev/null || { echo "the client did not start" >&2; exit 1; }
    sleep 0.2
done
grep -m 1 '^DISPLAY=' "$work/client.log"
status=0
wait "$client" || status=$?
client=
echo "the client ended with status $status"
