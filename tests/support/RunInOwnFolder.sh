#!/bin/sh
# Runs a test program from a fresh folder of its own: the program is linked into <folder>/bin
# (the client finds its data folder at <program folder>/../Data, here <folder>/Data), the
# temporary folder is <folder>/tmp, the configuration folder (the client's local settings)
# <folder>/config and the working directory <folder>/bin. Tests running at the same time share
# no file, and none writes into the build's program or data folder or the user's settings.
# RunInOwnFolder.sh <folder> <program> [arguments...]
set -eu
folder=$1 program=$2
shift 2
rm -rf "$folder"
mkdir -p "$folder/bin" "$folder/Data" "$folder/tmp" "$folder/config"
# A link, not a symbolic link: the program finds its folder from its own file.
own=$folder/bin/$(basename "$program")
ln "$program" "$own" 2>/dev/null || cp "$program" "$own"
cd "$folder/bin"
export TMPDIR="$folder/tmp"
export XDG_CONFIG_HOME="$folder/config"
exec "$own" "$@"
