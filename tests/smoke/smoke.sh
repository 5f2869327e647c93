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
# A running Focus session survives SIGTERM as a paused one. The settings say the welcome is done
# and the last module was Focus, so the window opens on the Focus screen.
rm -f "$XDG_RUNTIME_DIR/plenk.lock"
db="$XDG_CONFIG_HOME/plenk/defaults.sqlite3"
rm -f "$db" "$db-wal" "$db-shm"
mkdir -p "$XDG_CONFIG_HOME/plenk"
# Values are CBOR: f5 is true, 65 starts a five-letter text.
sqlite3 "$db" "CREATE TABLE defaults (key TEXT PRIMARY KEY NOT NULL, value BLOB NOT NULL);
    INSERT INTO defaults VALUES ('plenk.welcome.completed.v1', x'f5');
    INSERT INTO defaults VALUES ('plenk.navigation.lastModule', x'65666f637573');"
snapshot="$XDG_DATA_HOME/Plenk/Focus/session.json"
"$plenk" &
pid=$!
trap 'kill -9 $pid 2>/dev/null || true' EXIT
window=""
for _ in $(seq 200); do
    window=$(xdotool search --onlyvisible --name '^plenk\.$' 2>/dev/null | head -n1 || true)
    [ -n "$window" ] && break
    sleep 0.05
done
[ -n "$window" ] || { echo "smoke: no window on the second start"; exit 1; }
sleep 1
# "Start focus" on the Focus screen of a 1180x850 window at the top-left corner of the screen.
xdotool mousemove --sync 332 583 click 1
for _ in $(seq 100); do
    grep -q '"phase":"running"' "$snapshot" 2>/dev/null && break
    sleep 0.05
done
grep -q '"phase":"running"' "$snapshot" || { echo "smoke: Start focus did not start a session"; exit 1; }
kill -TERM $pid
for _ in $(seq 40); do # the system gives a quitting program little time: 2 s here
    kill -0 $pid 2>/dev/null || break
    sleep 0.05
done
kill -0 $pid 2>/dev/null && { echo "smoke: plenk took more than 2 s to quit while running"; exit 1; }
status=0
wait $pid || status=$?
trap - EXIT
[ "$status" = "0" ] || { echo "smoke: plenk exited with $status after SIGTERM while running"; exit 1; }
grep -q '"phase":"paused"' "$snapshot" || { echo "smoke: the session was not saved as paused"; cat "$snapshot"; exit 1; }
echo "smoke: a running session was saved as paused on SIGTERM"

echo "1 passed, 0 failed"
