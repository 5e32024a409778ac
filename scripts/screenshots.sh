#!/usr/bin/env bash
# Takes the README's screenshots from the built program under a virtual display: the main window
# with a tally typed in as an operator would, the Info dialog, and the offline map of that tally
# (in headless Chromium). Run after a change that shows:
#   scripts/screenshots.sh [build folder]      (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
program=$build/brivola
[ -x "$program" ] || { echo "no $program: build first (make build)" >&2; exit 1; }
for tool in Xvfb xdotool xwd convert chromium; do
    command -v "$tool" >/dev/null || { echo "$tool is missing (apt-get install xvfb xdotool x11-apps imagemagick)" >&2; exit 1; }
done

work=$(mktemp -d)
display=:97
Xvfb "$display" -screen 0 1280x1024x24 >/dev/null 2>&1 &
xvfb=$!
cleanup() {
    [ -n "${app:-}" ] && kill "$app" 2>/dev/null || true
    kill "$xvfb" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
export DISPLAY=$display
sleep 1

# The id of the first visible window whose title matches, once it has appeared (5 s at most).
wait_for_window() {
    local id=""
    for _ in $(seq 25); do
        id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1) && [ -n "$id" ] && break
        sleep 0.2
    done
    [ -n "$id" ] || { echo "no window '$1' appeared" >&2; exit 1; }
    echo "$id"
}

# A user of our own: German locale (decimal comma), no earlier tally, no browser to start.
mkdir -p "$work/home"
HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share \
    LANG=de_DE.UTF-8 BROWSER=true "$program" >/dev/null 2>&1 &
app=$!
window=$(wait_for_window '^Quarnet Brivola')
xdotool windowfocus "$window"

# A morning at a counter in Frankfurt, with visitors from all over: the focus starts in the
# input field.
for code in 60311 60313 60311 10115 60318 80331 60311 20095 65183 60313 55116 50667 60311 \
            64283 10117 70173 60318 80331 01067 60311 90402 63065 60313 28195 04109 60311; do
    xdotool type --delay 40 "$code"
    xdotool key Return
done
sleep 0.5
xwd -id "$window" -silent | convert xwd:- docs/screenshot.png

# The Info dialog, opened with its button; it paints once it has the focus.
xdotool mousemove --window "$window" 108 411 click 1
dialog=$(wait_for_window '^Info$')
xdotool windowfocus "$dialog"
sleep 0.5
xwd -id "$dialog" -silent | convert xwd:- docs/info-dialog.png
xdotool key Return
sleep 0.5

# The offline map, chosen in the map button's right-click menu (its second entry).
xdotool windowfocus "$window"
xdotool mousemove --window "$window" 480 20 click 3
sleep 0.5
xdotool key Down Down Return
page=$work/home/.local/share/Quarnet/Brivola/karte.htm
for _ in $(seq 25); do
    [ -s "$page" ] && break
    sleep 0.2
done
[ -s "$page" ] || { echo "the offline map was not written" >&2; exit 1; }
chromium --headless --no-sandbox --disable-gpu --hide-scrollbars --window-size=800,1000 \
    --screenshot="$PWD/docs/offline-map.png" "file://$page" >/dev/null 2>&1
echo "written: docs/screenshot.png docs/info-dialog.png docs/offline-map.png"
# The offline maps of 60 and of 2,000 places from the country files.
node scripts/map-screenshots.mjs "$build"
