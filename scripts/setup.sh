#!/usr/bin/env bash
# Installs the Debian packages that are missing for building and running
# (setup.sh run) or for building and testing (setup.sh test), or those of a desktop
# (setup.sh desktop).
set -euo pipefail

build_packages=(build-essential cmake pkg-config libgtk-3-dev librsvg2-bin)
run_packages=(zenity python3 xdg-utils)
test_packages=(libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth dbus dbus-bin
               desktop-file-utils clang-format python3 fonts-dejavu-core openbox appstream
               lintian at-spi2-core python3-gi gir1.2-atspi-2.0
               clang libclang-rt-14-dev libfontconfig-dev fonts-noto-mono)
# What a desktop brings that could change what the tests see: the suite must pass with it.
desktop_packages=(fonts-noto-mono fonts-noto-core fonts-cantarell fonts-urw-base35
                  fonts-droid-fallback xdg-desktop-portal-gtk)

case "${1:-run}" in
    run) wanted=("${build_packages[@]}" "${run_packages[@]}") ;;
    test) wanted=("${build_packages[@]}" "${test_packages[@]}") ;;
    desktop) wanted=("${desktop_packages[@]}") ;;
    *) echo "usage: $0 run|test|desktop" >&2; exit 2 ;;
esac

missing=()
for package in "${wanted[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
