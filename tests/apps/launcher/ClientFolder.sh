# prepare_client_folder <HalvaneApp> <folder of the pristine database files> <work folder>
# A program folder for one run of the built client: the program and its databases are copies
# (the client finds its folder from its own file and writes its databases), the databases
# fresh from the build; everything else is the build's.
prepare_client_folder() {
    bin=$(dirname "$1")
    rm -rf "$3"
    mkdir -p "$3/bin" "$3/Data" "$3/runtime" "$3/config"
    chmod 700 "$3/runtime"
    for file in "$bin"/*; do
        case $(basename "$file") in
            HalvaneApp|sys.db|mseg.db) ;;
            *) ln -s "$file" "$3/bin/" ;;
        esac
    done
    cp "$1" "$2/sys.db" "$2/mseg.db" "$3/bin/"
    cp "$2/user.db" "$3/Data/user.db"
}

# Seconds a wait of the run may last: until 90 % of the test's ctest limit (KOV_TEST_TIMEOUT;
# 600 s by hand) from when this file was read, so that a slow machine slows the run down and a
# client that never gets there fails with a message before ctest ends the test.
waits_end=$(( $(date +%s) + ${KOV_TEST_TIMEOUT:-600} * 9 / 10 ))
seconds_left() {
    left=$(( waits_end - $(date +%s) ))
    [ "$left" -gt 0 ] || left=1
    echo "$left"
}

# run_client_on_desktop <driver library> <work folder> [keyboard set-up]
# Runs ./HalvaneApp of the current folder with the driver loaded into it, on an Xvfb screen of
# 1280 x 1024 under the window manager Openbox, once it manages the screen; the keyboard set-up
# (shell commands, which may end the run) goes before the client. Its status is the client's.
run_client_on_desktop() {
    xvfb-run -a -s "-screen 0 1280x1024x24" sh -c '
        openbox --startup "touch $2/wm-ready" &
        wm=$!
        while [ ! -e "$2/wm-ready" ]; do
            kill -0 $wm 2> /dev/null || { echo "the window manager did not start"; exit 1; }
            sleep 0.1
        done
        eval "$3"
        status=0
        LD_PRELOAD="$0" timeout "$1" ./HalvaneApp || status=$?
        kill $wm
        wait $wm || true
        exit $status
    ' "$1" "$(seconds_left)" "$2" "${3:-}"
}
