#!/usr/bin/env bash
# Runs the built suite as on a machine with N CPUs: in a mount namespace of its own, the
# kernel's CPU directories, /proc/cpuinfo and /proc/stat are those of an N-CPU machine
# (the host's CPU lines in /proc/stat kept live, the others idle). Needs root.
#   scripts/test_on_cpus.sh N    BUILD_DIR and CTEST_ARGS as for scripts/test.sh
set -euo pipefail
cd "$(dirname "$0")/.."
cpus=${1:?usage: $0 N}
build_dir=${BUILD_DIR:-build-test}
fake=$(mktemp -d)
updater=
cleanup() {
    [ -n "$updater" ] && kill "$updater" 2>/dev/null || true
    rm -rf "$fake"
}
trap cleanup EXIT

last=$((cpus - 1))
mkdir -p "$fake/cpu"
for list in present online possible; do echo "0-$last" > "$fake/cpu/$list"; done
echo > "$fake/cpu/offline"
for ((i = 0; i < cpus; i++)); do
    topology="$fake/cpu/cpu$i/topology"
    mkdir -p "$topology"
    [ "$i" -gt 0 ] && echo 1 > "$fake/cpu/cpu$i/online"
    echo "$i" > "$topology/core_id"
    echo 0 > "$topology/physical_package_id"
    echo 0 > "$topology/die_id"
    echo "$i" > "$topology/thread_siblings_list"
    echo "$i" > "$topology/core_cpus_list"
    echo "0-$last" > "$topology/package_cpus_list"
done

# The host's first processor block, once per CPU, renumbered.
awk -v cpus="$cpus" 'NF == 0 { exit } { block[++n] = $0 }
    END { for (i = 0; i < cpus; i++) { for (j = 1; j <= n; j++) { line = block[j]
            if (line ~ /^(processor|core id|apicid)[ \t]*:/) sub(/:.*/, ": " i, line)
            if (line ~ /^(cpu cores|siblings)[ \t]*:/) sub(/:.*/, ": " cpus, line)
            print line }
          print "" } }' /proc/cpuinfo > "$fake/cpuinfo"

# Rewritten in place, so the file bound over /proc/stat shows every new version.
write_stat() {
    local text
    text=$(awk -v cpus="$cpus" -v idle="$1" '/^cpu[0-9]/ { print; seen++; next }
        /^cpu / { print; next }
        !done { for (i = seen; i < cpus; i++) print "cpu" i " 0 0 0 " idle " 0 0 0 0 0 0"
                done = 1 }
        { print }' /proc/stat)
    printf '%s\n' "$text" 1<> "$fake/stat"
    truncate -s $((${#text} + 1)) "$fake/stat"
}
: > "$fake/stat"
write_stat 0
(for ((tick = 10; ; tick += 10)); do write_stat "$tick"; sleep 0.1; done) &
updater=$!

# shellcheck disable=SC2016
unshare -m --propagation private bash -c '
    mount --bind "$1/cpu" /sys/devices/system/cpu
    mount --bind "$1/stat" /proc/stat
    mount --bind "$1/cpuinfo" /proc/cpuinfo
    shift
    exec "$@"' fake "$fake" \
    xvfb-run -a -s "-noreset -screen 0 1920x1080x24" \
    ctest --test-dir "$build_dir" --output-on-failure --parallel 4 ${CTEST_ARGS:-}
