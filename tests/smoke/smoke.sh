#!/usr/bin/env bash
# Starts Plenk, waits for its main window, checks that a second launch hands over to the first
# and exits 0, then ends it with SIGTERM.
set -euo pipefail
plenk=$1
[ -n "${DISPLAY:-}" ] || { echo "smoke: no DISPLAY (run through scripts/run-tests)"; exit 1; }
command -v xdotool >/dev/null || { echo "smoke: xdotool is missing"; exit 1; }

"$plenk" &
pid=$!
trap 'kill -9 $pid 2>/dev/null || true' EXIT

found=""
for _ in $(seq 200); do
    found=$(xdotool search --sync --onlyvisible --name '^plenk\.$' 2>/dev/null | head -n1 || true)
    [ -n "$found" ] && break
    kill -0 $pid 2>/dev/null || { echo "smoke: plenk exited early"; exit 1; }
    sleep 0.05
done
[ -n "$found" ] || { echo "smoke: no window named 'plenk.'"; exit 1; }
echo "smoke: main window shown"

# A second launch asks the first to show itself and leaves at once.
timeout 10 "$plenk"
# Count only the processes of this test's session (its runtime folder), not other runs'.
count=0
for p in $(pgrep -x -f "$plenk" || true); do
    tr '\0' '\n' < "/proc/$p/environ" 2>/dev/null | grep -qx "XDG_RUNTIME_DIR=$XDG_RUNTIME_DIR" && count=$((count + 1))
done
[ "$count" = "1" ] || { echo "smoke: expected one plenk process, found $count"; exit 1; }
echo "smoke: second launch handed over"

# SIGTERM goes through the quit path and ends the process cleanly.
kill -TERM $pid
for _ in $(seq 100); do
    kill -0 $pid 2>/dev/null || break
    sleep 0.05
done
if kill -0 $pid 2>/dev/null; then
    echo "smoke: plenk did not end after SIGTERM"
    exit 1
fi
trap - EXIT
status=0
wait $pid || status=$?
[ "$status" = "0" ] || { echo "smoke: plenk exited with $status after SIGTERM"; exit 1; }
echo "smoke: SIGTERM ended plenk with status 0"
# That a running Focus session is saved as paused on SIGTERM is tst_quitsignal's to check.
echo "1 passed, 0 failed"
