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
