#!/usr/bin/env bash
# Installs every Debian package that building, testing and running the client need.
# Safe to run again: packages already present are left alone.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config
    qtbase5-dev qtbase5-dev-tools qtscript5-dev libqt5webkit5-dev qttools5-dev libqt5sql5-sqlite
    libsqlcipher-dev sqlcipher libsqlite3-dev libssl-dev
    libkdsoap-dev libquazip1-qt5-dev
    p7zip-full zip unzip
    python3 python3-phonenumbers
    xvfb xauth fonts-wqy-microhei libx11-dev libxtst-dev openbox x11-xserver-utils qttranslations5-l10n
    # A second window manager for the tests of keys beside the client's windows, and xprop, which
    # sees it manage the screen.
    fluxbox x11-utils
    # Debian's opener of links, which the tests of links run where no browser is installed.
    xdg-utils
    clang libclang-rt-14-dev
    qt5-image-formats-plugins
    # The web panels read and write pictures with giflib and libpng.
    libgif-dev libpng-dev
    # The web panels parse HTML with gumbo, and decode and write it with ICU's converters.
    libgumbo-dev libicu-dev
    # Debian's picture encoders, whose pictures a test shows in a web panel.
    python3-pil imagemagick libjpeg-turbo-progs webp gifsicle netpbm
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$' || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    if [ "$(id -u)" -ne 0 ]; then sudo=sudo; else sudo=; fi
    $sudo apt-get update -qq
    $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
