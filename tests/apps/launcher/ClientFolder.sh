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
