#!/usr/bin/env bash
# Runs a command on an X display of its own: a fresh Xvfb screen with a window manager, so
# that windows are placed, focused and clicked as on a desktop, and no other test draws on
# the screen that is grabbed.
#
#   run-with-window-manager.sh <command> [args...]
#
# SPDX-License-Identifier: GPL-3.0-or-later
set -euo pipefail

work="$(mktemp -d)"
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display number itself and writes it out once it accepts connections.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
if [ ! -s "$work/display" ]; then
    echo "Xvfb did not start:" >&2
    cat "$work/xvfb.log" >&2
    exit 1
fi
export DISPLAY=":$(head -n1 "$work/display")"

# The window manager owns the root window's substructure once it runs; xdotool asks it.
openbox --sm-disable >"$work/wm.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
    xdotool get_desktop >/dev/null 2>&1 && break
    sleep 0.1
done

"$@"
