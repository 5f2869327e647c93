#!/usr/bin/env bash
# Installs the build into a temporary prefix, checks the tree and validates the desktop entry
# and the AppStream metadata, then starts the installed plenk from another working directory:
# it must find its sounds under share/plenk and show its window.
set -euo pipefail
build=$1
# A display of its own, so no other test's window is taken for this one or gets its clicks.
if [ -z "${PLENK_INSTALL_DISPLAY:-}" ]; then
    export PLENK_INSTALL_DISPLAY=1
    exec "$(dirname "$0")/../../scripts/with-xvfb" "$0" "$@"
fi
prefix=$(mktemp -d "${TMPDIR:-/tmp}/plenk-prefix.XXXXXX")
log="$prefix.log"
pid=""
trap '[ -n "$pid" ] && kill -9 $pid 2>/dev/null; rm -rf "$prefix" "$log"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null
id=org.plenk.Plenk
for f in bin/plenk share/plenk/Sounds/sound-button.wav share/plenk/Sounds/ambient-rain.m4a \
         share/applications/$id.desktop share/metainfo/$id.metainfo.xml \
         share/icons/hicolor/scalable/apps/$id.svg \
         share/icons/hicolor/48x48/apps/$id.png share/icons/hicolor/128x128/apps/$id.png; do
    [ -f "$prefix/$f" ] || { echo "install: $f is missing"; exit 1; }
done
[ -x "$prefix/bin/plenk" ] || { echo "install: bin/plenk is not executable"; exit 1; }
# A PNG's width and height are the big-endian words at bytes 16 and 20.
for size in 48 128; do
    dims=$(od -An -tu1 -j16 -N8 "$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png" | tr -s ' ')
    [ "$dims" = " 0 0 0 $size 0 0 0 $size" ] || { echo "install: the ${size} px icon is$dims"; exit 1; }
done

# desktop-file-utils before 0.27 does not know SingleMainWindow (desktop entry 1.5); only that
# one complaint is forgiven.
problems=$(desktop-file-validate "$prefix/share/applications/$id.desktop" 2>&1 |
    grep -v 'key "SingleMainWindow" in group "Desktop Entry", but keys extending the format should start with "X-"' || true)
[ -z "$problems" ] || { echo "install: desktop-file-validate: $problems"; exit 1; }
appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml"
echo "install: tree and metadata valid"

cd /
QT_LOGGING_RULES="plenk.sound.files.info=true" "$prefix/bin/plenk" 2>"$log" &
pid=$!
window=""
for _ in $(seq 400); do
    window=$(xdotool search --onlyvisible --pid $pid --name '^plenk\.$' 2>/dev/null | head -n1 || true)
    [ -n "$window" ] && break
    kill -0 $pid 2>/dev/null || { echo "install: plenk exited early"; cat "$log"; exit 1; }
    sleep 0.05
done
[ -n "$window" ] || { echo "install: no window"; cat "$log"; exit 1; }
grep -q "[1-9][0-9]* cue files and [1-9][0-9]* loops read from $prefix/share/plenk" "$log" ||
    { echo "install: the installed plenk did not find its sounds"; cat "$log"; exit 1; }
echo "install: the installed plenk found its sounds and showed its window"
kill -TERM $pid
wait $pid || true
pid=""
echo "1 passed, 0 failed"
