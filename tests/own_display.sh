#!/usr/bin/env bash
# Runs a command on an X server of its own. The server picks a free display number itself
# (-displayfd), so it never races another test's server for the same number.
#   own_display.sh WIDTHxHEIGHTxDEPTH command [args...]
set -euo pipefail
screen=$1
shift
exec {numbers}<> <(:)
Xvfb -displayfd "$numbers" -screen 0 "$screen" -nolisten tcp >/dev/null 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null || true' EXIT
read -r -t 30 -u "$numbers" number || { echo "own_display: Xvfb did not start" >&2; exit 1; }
DISPLAY=":$number" "$@"
