#!/usr/bin/env bash
# Installs the Debian packages that are missing for building and running
# (setup.sh run), for building and testing (setup.sh test), those of a desktop
# (setup.sh desktop), or the test packages with the peers and profilers of bench/
# (setup.sh bench).
set -euo pipefail

build_packages=(build-essential cmake pkg-config libgtk-3-dev librsvg2-bin libgtk-layer-shell-dev
                libwayland-dev wayland-protocols libpcp3-dev)
run_packages=(zenity python3 xdg-utils)
# The peers bench/overhead measures the program against, and a profiler.
bench_packages=(conky-std xfce4-panel xfce4-cpugraph-plugin linux-perf valgrind)
test_packages=(libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth dbus dbus-bin
               desktop-file-utils clang-format python3 fonts-dejavu-core openbox xsettingsd appstream
               lintian at-spi2-core python3-gi gir1.2-atspi-2.0
               clang libclang-rt-14-dev libfontconfig-dev fonts-noto-mono
               sway mutter xwayland weston wtype grim wayland-utils pcp xfwm4 libxtst-dev
               sasl2-bin libsasl2-modules dunst kwin-wayland plasma-wayland-protocols)
# What a desktop brings that could change what the tests see: the suite must pass with it.
desktop_packages=(fonts-noto-mono fonts-noto-core fonts-cantarell fonts-urw-base35
                  fonts-droid-fallback xdg-desktop-portal-gtk)

case "${1:-run}" in
    run) wanted=("${build_packages[@]}" "${run_packages[@]}") ;;
    test) wanted=("${build_packages[@]}" "${test_packages[@]}") ;;
    desktop) wanted=("${desktop_packages[@]}") ;;
    bench) wanted=("${build_packages[@]}" "${test_packages[@]}" "${bench_packages[@]}") ;;
    *) echo "usage: $0 run|test|desktop|bench" >&2; exit 2 ;;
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
# pcp's post-install script starts its services with systemctl, which fails where systemd is
# not running (containers, CI); the tests start a private pmcd of their own instead.
# apt gives its maintainer scripts a path of its own (DPkg::Path).
dpkg_path=/usr/sbin:/usr/bin:/sbin:/bin
if [ ! -d /run/systemd/system ]; then
    shim=$(mktemp -d)
    printf '#!/bin/sh\nexit 0\n' >"$shim/systemctl"
    chmod 755 "$shim" "$shim/systemctl"
    dpkg_path="$shim:$dpkg_path"
fi
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends \
    -o DPkg::Path="$dpkg_path" "${missing[@]}"
# A run before this script knew of the shim may have left pcp half-configured.
if [ ! -d /run/systemd/system ]; then
    "${sudo[@]}" env PATH="$dpkg_path" dpkg --configure -a
fi
