#!/bin/sh
# Runs bench_core_KilledPublications on exFAT through FUSE, remounting the file system before
# each next export (a remount gives every file another inode), with the journals cut:
#   bench/libs/core/killed-on-exfat.sh <build folder> [runs] [seed] [more options of the bench]
# Needs root, a loop device and /dev/fuse, and Debian's exfat-fuse and exfatprogs. The image
# (256 MiB) and its mount point are made in a temporary folder and removed at the end.
set -eu
build=$1
runs=${2:-150}
seed=${3:-85}
shift $(( $# < 3 ? $# : 3 ))
place=$(mktemp -d)
image=$place/exfat.img
mountPoint=$place/mnt
mkdir "$mountPoint"
truncate -s 256M "$image"
mkfs.exfat "$image" >/dev/null
device=$(losetup -f --show "$image")
finish() {
    fusermount -u "$mountPoint" 2>/dev/null || true
    losetup -d "$device" 2>/dev/null || true
    rm -rf "$place"
}
trap finish EXIT
mount.exfat-fuse -o noatime,umask=077 "$device" "$mountPoint" >/dev/null
"$build/bench/bench_core_KilledPublications" "$runs" links "$seed" "$mountPoint" --cut \
    "--remount=fusermount -u $mountPoint && mount.exfat-fuse -o noatime,umask=077 $device $mountPoint >/dev/null" "$@"
