#!/usr/bin/env bash
# A first launch under a real window manager (Openbox on a display of its own): the welcome
# sheet must be the active window on top of the stack, and Return must complete it.
set -euo pipefail
plenk=$1
[ -n "${DISPLAY:-}" ] || { echo "openbox smoke: no DISPLAY"; exit 1; }
for tool in openbox xprop xdotool sqlite3; do
    command -v $tool >/dev/null || { echo "openbox smoke: $tool is missing"; exit 1; }
done

# As on a desktop, the window manager is running before Plenk starts. On a loaded machine
# Openbox can take a while to come up; if it exits first it is started once more, and its own
# messages are shown if it never comes up.
wmlog=$(mktemp)
pid=""
wm=""
trap 'kill -9 $pid 2>/dev/null || true; kill $wm 2>/dev/null || true; rm -f "$wmlog"' EXIT
wm_up=""
for attempt in 1 2; do
    openbox --sm-disable >>"$wmlog" 2>&1 &
    wm=$!
    for _ in $(seq 600); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && { wm_up=1; break; }
        kill -0 $wm 2>/dev/null || break
        sleep 0.05
    done
    [ -n "$wm_up" ] && break
    kill -0 $wm 2>/dev/null && break
    echo "openbox smoke: Openbox exited at start (attempt $attempt)" >&2
done
[ -n "$wm_up" ] || {
    echo "openbox smoke: Openbox did not start on $DISPLAY; it said:"
    cat "$wmlog"
    exit 1
}
"$plenk" &
pid=$!

# Window ids as xprop prints them (0x...), without leading zeros.
hex() { printf '0x%x\n' "$1"; }
sheet=""
for _ in $(seq 200); do
    sheet=$(xdotool search --onlyvisible --name '^Welcome$' 2>/dev/null | head -n1 || true)
    [ -n "$sheet" ] && break
    kill -0 $pid 2>/dev/null || { echo "openbox smoke: plenk exited early"; exit 1; }
    sleep 0.05
done
[ -n "$sheet" ] || { echo "openbox smoke: no welcome sheet"; exit 1; }
sheet=$(hex "$sheet")

# The window manager settles focus and stacking shortly after the windows map.
ok=""
for _ in $(seq 200); do
    active=$(xprop -root _NET_ACTIVE_WINDOW | awk '{print $NF}')
    top=$(xprop -root _NET_CLIENT_LIST_STACKING | awk '{print $NF}')
    if [ "$active" = "$sheet" ] && [ "$top" = "$sheet" ]; then
        ok=1
        break
    fi
    sleep 0.05
done
[ -n "$ok" ] || {
    echo "openbox smoke: the sheet $sheet is not on top and active (active $active, top $top)"
    exit 1
}
echo "openbox smoke: the welcome sheet is on top and active"

# Return presses the sheet's default button: "Continue" on the first step, "Enter Plenk" on the second.
xdotool key --clearmodifiers Return
sleep 0.3
xdotool key --clearmodifiers Return
db="$XDG_CONFIG_HOME/plenk/defaults.sqlite3"
done_=""
for _ in $(seq 100); do
    value=$(sqlite3 "$db" "SELECT hex(value) FROM defaults WHERE key = 'plenk.welcome.completed.v1'" 2>/dev/null || true)
    [ "$value" = "F5" ] && { done_=1; break; }
    sleep 0.05
done
[ -n "$done_" ] || { echo "openbox smoke: Return did not complete the welcome"; exit 1; }
echo "openbox smoke: Return completed the welcome"

kill -TERM $pid
status=0
wait $pid || status=$?
trap - EXIT
kill $wm 2>/dev/null || true
[ "$status" = "0" ] || { echo "openbox smoke: plenk exited with $status after SIGTERM"; exit 1; }
echo "1 passed, 0 failed"
