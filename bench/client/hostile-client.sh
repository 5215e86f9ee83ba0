#!/bin/sh
# hostile-client.sh [--verbose] [--keep] <build folder>
#                   [plain | gzip | deflate | wide | picture | data-picture | word | pictures |
#                    animation | hidden-animation | hidden-animation-1 | cached-pair |
#                    cached-chain | loop-animation | loop-animation-1 | sprite-1024 |
#                    sprite-2048 | one-picture | banners | html-tags | body-tags | paragraphs |
#                    xml-elements | xml-entities | meta-attributes | cloned-attributes |
#                    cloned-paragraphs | fostered-text ...]
#
# Starts the built client from a copy of its program folder on an Xvfb screen, with every
# network address it uses (service hosts, the service port, the configuration and version
# documents, the splash picture, the web panels' pages) pointed at one fake host on
# 127.0.0.1 (hostile-host.py), and prints one line of figures per mode of that host (the first
# four when none is named): the time from start until the window "Halvane2021" is there, the
# client's peak resident memory (VmHWM, sampled every 200 ms), how its window answered the
# pings a window manager sends (_NET_WM_PING, once a second from the window's arrival until the
# close: its graphical thread answers them) and the longest run of them it left unanswered
# (about as many seconds in a row its graphical thread was busy), the longest its event loop
# was held from the window's arrival until the close (a 20 ms timer of the window's thread,
# StallProbe.cpp, loaded into the client) and the share of a core the window's thread used from
# the window's arrival until 90 s, whether it still runs after 90 s, and how it ended when
# closed then as a window manager closes it. --verbose lists the requests the host saw, per
# path; --keep keeps the work folders (the client's debug output is client.log there). A
# client that did not end as closed, with status 0, has its last debug lines printed.
#
# Needs the build's kov_programs, kovxdriver and kovstallprobe, and xvfb-run, xwininfo
# (x11-utils), sqlcipher and python3. The compressed bodies and the pictures are made once (a
# few minutes) and kept in <build folder>/bench/hostile-client.
set -eu

# KOV_HOSTILE_RUN_SECONDS shortens it, to close the client while its panels still check pages.
run_seconds=${KOV_HOSTILE_RUN_SECONDS:-90}
# A window later than run_seconds is still waited for, up to this.
window_seconds=240
# How long a closed client may take to end before it is killed.
close_seconds=60
# A ping not answered within this many milliseconds counts as unanswered.
ping_ms=1000
# The client is stopped past this peak, so that a runaway cannot starve the machine.
memory_limit_kb=$((12 * 1024 * 1024))
title=Halvane2021

now_ms() { date +%s%3N; }

# sample: reads the client's VmHWM and VmRSS (kB) into hwm and rss, and its peak so far;
# false once it has ended.
sample() {
    status=$(cat "/proc/$pid/status" 2> /dev/null) || return 1
    case $status in *"State:	Z"*) return 1 ;; esac
    hwm=$(echo "$status" | awk '/^VmHWM:/ { print $2 }')
    rss=$(echo "$status" | awk '/^VmRSS:/ { print $2 }')
    [ "${hwm:-0}" -le "$peak" ] || peak=$hwm
}

# measure <figures file>: runs under the X server, in the copied program folder. Starts the
# client and samples it every 200 ms until it ends, or until run_seconds have passed and its
# window came; then closes it as a window manager does (or ends it when it has no window or
# passed the memory limit). Writes "window peak final_hwm rss_at_run_end ended stopped closed
# status" to the file: milliseconds from the start for the window, the client's own end and
# its stop past the memory limit, the milliseconds the close took, kilobytes, "-" for what did
# not happen.
measure() {
    figures=$1
    : > ../stalls.log
    KOV_STALL_FILE=$PWD/../stalls.log LD_PRELOAD="$probe" ./HalvaneApp > ../client.log 2>&1 &
    pid=$!
    echo "$pid" > ../client.pid
    start=$(now_ms)
    window=- peak=0 hwm=0 rss=0 at_run_end=- ended=- stopped=- closed=- pinged=0
    ticks_at_window=- share=- asked=-
    : > ../pings.log
    while :; do
        elapsed=$(($(now_ms) - start))
        if ! sample; then
            ended=$elapsed
            break
        fi
        if [ "$window" = - ] && xwininfo -name "$title" 2> /dev/null | grep -q IsViewable; then
            window=$elapsed
            ticks_at_window=$(thread_ticks)
        fi
        # In the background, so that a window that does not answer delays no sample.
        if [ "$window" != - ] && [ $((elapsed - pinged)) -ge 1000 ]; then
            pinged=$elapsed
            ("$driver" --ping "$title" "$ping_ms" >> ../pings.log 2> /dev/null || true) &
        fi
        if [ "$at_run_end" = - ] && [ "$elapsed" -ge $((run_seconds * 1000)) ]; then
            at_run_end=$rss
            # A window first seen in this very sample has had no time to take a share of.
            if [ "$ticks_at_window" != - ] && [ "$elapsed" -gt "$window" ]; then
                share=$(($(thread_ticks) - ticks_at_window))
                share=$((share * 1000000 / $(getconf CLK_TCK) / (elapsed - window)))
            fi
        fi
        if [ "$peak" -gt "$memory_limit_kb" ]; then
            stopped=$elapsed
            break
        fi
        if [ "$at_run_end" != - ] && { [ "$window" != - ] || [ "$elapsed" -ge $((window_seconds * 1000)) ]; }; then
            break
        fi
        sleep 0.2
    done
    code=
    if [ "$ended" = - ]; then
        if [ "$window" != - ] && [ "$stopped" = - ]; then
            "$driver" "$title" - 10 > /dev/null || true
        else
            kill "$pid" 2> /dev/null || true
        fi
        asked=$(now_ms)
        # The close may take a while; its memory counts too.
        while sample && [ "$peak" -le "$memory_limit_kb" ] \
            && [ $(($(now_ms) - asked)) -lt $((close_seconds * 1000)) ]; do
            sleep 0.2
        done
        if sample; then
            kill -KILL "$pid" 2> /dev/null || true
            if [ "$peak" -gt "$memory_limit_kb" ]; then
                stopped=$(($(now_ms) - start))
            else
                code=killed
            fi
        fi
        closed=$(($(now_ms) - asked))
    fi
    status=0
    wait "$pid" 2> /dev/null || status=$?
    # The pings still out end within ping_ms.
    wait 2> /dev/null || true
    rm -f ../client.pid
    [ "$stopped" = - ] || code="over-limit"
    code=${code:-$status}
    held=-
    if [ "$window" != - ]; then
        # The gaps that began once the window was there and before the close was asked.
        held=$(awk -v from=$((start + window)) -v to="$asked" \
            '$1 >= from && (to == "-" || $1 < to) && $2 > most { most = $2 } END { print most + 0 }' ../stalls.log)
    fi
    echo "$window $peak $hwm $at_run_end $ended $stopped $closed $code $share $held" > "$figures"
}

# thread_ticks: the processor time of the client's window thread (its main thread) so far, in
# clock ticks.
thread_ticks() {
    awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$pid/task/$pid/stat" 2> /dev/null || echo 0
}

if [ "${1:-}" = --measure ]; then
    driver=$2
    probe=$3
    measure "$4"
    exit 0
fi

# usage [status]: the usage line, on the standard output for --help (status 0), else on the
# error output.
usage() {
    line="usage: $0 [--verbose] [--keep] <build folder> [plain | gzip | deflate | wide | picture | data-picture | word | pictures | animation | hidden-animation | hidden-animation-1 | cached-pair | cached-chain | loop-animation | loop-animation-1 | sprite-1024 | sprite-2048 | one-picture | banners | html-tags | body-tags | paragraphs | xml-elements | xml-entities | meta-attributes | cloned-attributes | cloned-paragraphs | fostered-text ...]"
    if [ "${1:-2}" -eq 0 ]; then echo "$line"; else echo "$line" >&2; fi
    exit "${1:-2}"
}

verbose=no keep=no
while :; do
    case ${1:-} in
    --verbose) verbose=yes ;;
    --keep) keep=yes ;;
    --help | -h) usage 0 ;;
    *) break ;;
    esac
    shift
done
[ $# -ge 1 ] || usage
[ -d "$1" ] || usage
build=$(cd "$1" && pwd)
shift
modes=${*:-plain gzip deflate wide}
for mode in $modes; do
    case $mode in
    plain | gzip | deflate | wide | picture | data-picture | word | pictures | animation) ;;
    hidden-animation | hidden-animation-1 | cached-pair | cached-chain) ;;
    loop-animation | loop-animation-1 | sprite-1024 | sprite-2048 | one-picture | banners) ;;
    html-tags | body-tags | paragraphs | xml-elements | xml-entities) ;;
    meta-attributes | cloned-attributes | cloned-paragraphs | fostered-text) ;;
    *) echo "No mode is named \"$mode\"." >&2; usage ;;
    esac
done
here=$(cd "$(dirname "$0")" && pwd)
for tool in xvfb-run xwininfo sqlcipher python3; do
    command -v "$tool" > /dev/null || { echo "$tool is missing" >&2; exit 1; }
done
for file in bin/HalvaneApp tests/kovxdriver bench/libkovstallprobe.so data/sys.db data/mseg.db data/user.db data/db.key; do
    [ -e "$build/$file" ] || { echo "$build/$file is missing: build kov_programs, kovxdriver and kovstallprobe" >&2; exit 1; }
done
. "$here/../../tests/apps/launcher/ClientFolder.sh"
. "$here/PointAtHost.sh"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/hostile-client.XXXXXX")
host=
# A client still running is ended first: the run under the X server then ends by itself and
# takes its X server along.
cleanup() {
    for file in "$scratch"/*/client.pid; do
        [ -f "$file" ] && kill -KILL "$(cat "$file")" 2> /dev/null || true
    done
    [ -z "$host" ] || kill "$host" 2> /dev/null || true
    wait 2> /dev/null || true
    if [ "$keep" = yes ]; then echo "work folders kept in $scratch"; else rm -rf "$scratch"; fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

megabytes() { [ "$1" = - ] && echo - || echo $(($1 / 1024)); }
seconds() { [ "$1" = - ] && echo "none" || echo "$1" | awk '{ printf "%.1f s", $1 / 1000 }'; }
outcome() {
    case $1 in
    killed) echo "did not end, killed" ;;
    over-limit) echo "stopped past the $(megabytes "$memory_limit_kb") MB limit" ;;
    *) [ "$1" -gt 128 ] && echo "signal $(($1 - 128))" || echo "exit status $1" ;;
    esac
}

run=0
for mode in $modes; do
    run=$((run + 1))
    work=$scratch/$run-$mode
    prepare_client_folder "$build/bin/HalvaneApp" "$build/data" "$work"
    # The web panels' cache beside the program folder, as an installed client has it.
    mkdir -p "$work/tmp" "$work/cache"
    python3 "$here/hostile-host.py" "$mode" "$build/bench/hostile-client" "$work/ports" \
        "$work/requests.log" &
    host=$!
    while [ ! -f "$work/ports" ]; do
        kill -0 "$host" 2> /dev/null || { echo "the fake host did not start" >&2; exit 1; }
        sleep 0.2
    done
    read -r service_port web_port < "$work/ports"
    point_at_host "$build/data/db.key" "$work/bin/sys.db" "$web_port"
    case $mode in
    cached-*)
        # The addresses the workbench's two panels load, by the client's version.
        version=$(sed -n '/^QString KOVDataBase::getAppVersion()/,/^}/s/.*QStringLiteral("\(.*\)").*/\1/p' \
            "$here/../../libs/database/KOVDataBase.cpp")
        python3 "$here/hostile-host.py" copies "$mode" "$build/bench/hostile-client" "$work/cache" \
            "http://127.0.0.1:$web_port/ad/index_up.html?s=s&ver=$version" \
            "http://127.0.0.1:$web_port/ad/index_bottom.html?ver=$version"
        ;;
    esac

    # In the background, so that an interrupt reaches the clean-up at once.
    (
        cd "$work/bin"
        unset QT_QPA_PLATFORM http_proxy https_proxy HTTP_PROXY HTTPS_PROXY all_proxy ALL_PROXY
        export XDG_RUNTIME_DIR="$work/runtime" XDG_CONFIG_HOME="$work/config" TMPDIR="$work/tmp"
        export KOV_SERVICE_PORT="$service_port" KOV_WOOL_HOST=127.0.0.1
        # KOV_XVFB_DISPLAY: the X display number to use, where others choose theirs.
        display="-a"
        [ -z "${KOV_XVFB_DISPLAY:-}" ] || display="-n $KOV_XVFB_DISPLAY"
        # shellcheck disable=SC2086
        xvfb-run $display -s "-screen 0 1280x1024x24" "$here/hostile-client.sh" --measure \
            "$build/tests/kovxdriver" "$build/bench/libkovstallprobe.so" "$work/figures"
    ) &
    wait $!
    kill "$host" 2> /dev/null || true
    wait "$host" 2> /dev/null || true
    host=

    read -r window peak hwm rss ended stopped closed code share held < "$work/figures"
    line="window $(seconds "$window"), peak VmHWM $(megabytes "$peak") MB (final $(megabytes "$hwm") MB)"
    pings=$(wc -l < "$work/pings.log")
    if [ "$pings" -gt 0 ]; then
        answered=$(grep -cv -- '^-1$' "$work/pings.log" || true)
        slowest=$(grep -v -- '^-1$' "$work/pings.log" | sort -n | tail -1)
        unanswered=$(awk '/^-1$/ { if (++run > most) most = run; next } { run = 0 } END { print most + 0 }' "$work/pings.log")
        line="$line, answered $answered of $pings pings within $ping_ms ms (slowest ${slowest:--} ms, at most $unanswered unanswered in a row)"
    fi
    [ "$held" = - ] || line="$line, event loop held at most $(seconds "$held")"
    [ "$share" = - ] || line="$line, window's thread $(echo "$share" | awk '{ printf "%.1f", $1 / 10 }') % of a core"
    if [ "$stopped" != - ]; then
        line="$line, $(outcome "$code") after $(seconds "$stopped")"
    elif [ "$ended" != - ] && [ "$ended" -lt $((run_seconds * 1000)) ]; then
        line="$line, ended by itself after $(seconds "$ended"): $(outcome "$code")"
    else
        line="$line, running at $run_seconds s (VmRSS $(megabytes "$rss") MB)"
        if [ "$ended" != - ]; then
            line="$line, ended by itself after $(seconds "$ended"): $(outcome "$code")"
        else
            line="$line, closed: $(outcome "$code") after $(seconds "$closed")"
        fi
    fi
    printf '%-8s %s\n' "$mode" "$line"
    # A client that did not end as closed shows why, as far as its debug output tells.
    if [ "$code" != 0 ]; then
        echo "  the client's last debug lines:"
        tail -n 20 "$work/client.log" | sed 's/^/  /'
    fi
    if [ "$verbose" = yes ]; then
        echo "  requests the host saw (count, method, path, SOAP operation):"
        sort "$work/requests.log" | uniq -c | sort -rn | sed 's/^/  /'
    fi
done
