#!/usr/bin/env bash
# Takes the pictures in docs/screenshots/ under a virtual X display: each
# program's window, its open dialog, a message box and the progress box of a
# long conversion, driven with xdotool as a user would drive them. CONTOURFLIP_BUILD_DIR names the build folder
# (default build).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${CONTOURFLIP_BUILD_DIR:-build}
shots=$root/docs/screenshots

# The virtual display, a light window manager for the frames, and the tools
# that click, type and take the pictures.
scripts/install-deps.sh desktop pictures

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" --target efdflip stepflip contourflip -j2

display=:97
while [ -e "/tmp/.X11-unix/X${display#:}" ]; do display=":$((${display#:} + 1))"; done
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp &
xvfb=$!
work=$(mktemp -d)
program=""
cleanup() {
  [ -z "$program" ] || kill "$program" 2>/dev/null || true
  [ -z "${wm:-}" ] || kill "$wm" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
export DISPLAY=$display
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
openbox >/dev/null 2>&1 &
wm=$!
sleep 1

# The programs' file types, installed as `cmake --install` installs them, so
# that the dialogs name the files for what they are.
cmake --install "$build" --prefix "$work/prefix" >/dev/null

# Readable paths in the fields.
data=/tmp/shapes
rm -rf "$data"
mkdir -p "$data"
cp examples/leaves.nef examples/cells.chc "$data"/

window_of() { xdotool search --sync --onlyvisible --name "$1" | head -n 1; }
click() { xdotool mousemove --window "$1" "$2" "$3" click 1; }
snap() {
  sleep 0.7
  import -window "$1" -frame "$shots/$2"
  echo "wrote docs/screenshots/$2"
}
# The buttons' centres in the window's client area.
from_button="69 112"
to_button="69 186"
convert_button="229 236"

start() {
  (cd "$data" && XDG_DATA_DIRS="$work/prefix/share:${XDG_DATA_DIRS:-/usr/local/share:/usr/share}" \
    exec "$root/$build/$1/$1") &
  program=$!
  window=$(window_of "^$2 ver.0.8$")
  xdotool windowactivate --sync "$window" 2>/dev/null || true
  sleep 0.5
}
stop() {
  xdotool windowclose "$window" 2>/dev/null || true
  for _ in $(seq 50); do kill -0 "$program" 2>/dev/null || break; sleep 0.1; done
  kill "$program" 2>/dev/null || true
  wait "$program" || true
  program=""
}
# Photographs the message box up now and presses its OK button.
snap_box() {
  local box
  box=$(window_of "^$1$")
  snap "$box" "$2"
  xdotool windowactivate --sync "$box" 2>/dev/null || true
  xdotool key Return
  sleep 0.5
}

# Chooses the input through the open dialog (typed without its extension,
# the dialog's picture taken) and the output through the save dialog.
# Usage: choose_files PROGRAM TYPED_INPUT OUTPUT
choose_files() {
  click "$window" $from_button
  dialog=$(window_of "^Open$")
  snap "$dialog" "$1-open-dialog.png"
  xdotool type --delay 20 "$2"
  xdotool key Return
  sleep 0.5
  click "$window" $to_button
  window_of "^Save As$" >/dev/null
  sleep 0.5
  xdotool type --delay 20 "$3"
  xdotool key Return
}

# A nef file of 1.2 GB, the example's records over and over: long enough to
# convert for the progress box to show.
big_input() {
  tail -n +3 examples/leaves.nef >"$data/records"
  for _ in $(seq 20); do cat "$data/records" "$data/records" >"$data/twice" && mv "$data/twice" "$data/records"; done
  { head -n 2 examples/leaves.nef; cat "$data/records"; } >"$data/survey.nef"
  rm "$data/records"
}

# Efdflip: the open dialog, then a whole conversion and its message; then a
# long one, its progress box over the window.
start efdflip Efdflip
choose_files efdflip leaves "$data/leaves-ccw.nef"
sleep 0.5
snap "$window" efdflip-window.png
click "$window" $convert_button
snap_box Message efdflip-done.png
big_input
click "$window" $from_button
window_of "^Open$" >/dev/null
sleep 0.5
xdotool type --delay 20 "$data/survey.nef"
xdotool key Return
sleep 0.5
click "$window" $to_button
window_of "^Save As$" >/dev/null
sleep 0.5
xdotool type --delay 20 "$data/survey-ccw.nef"
xdotool key Return
sleep 0.5
click "$window" $convert_button
box=$(window_of "^Efdflip$")
sleep 0.3
# The main window in its frame, as the screen shows it: the box over it.
import -window "$window" -frame -screen "$shots/efdflip-progress.png"
mogrify +repage "$shots/efdflip-progress.png"
echo "wrote docs/screenshots/efdflip-progress.png"
xdotool windowactivate --sync "$box" 2>/dev/null || true
xdotool key Escape  # Cancel: the output is not made
sleep 1
[ ! -e "$data/survey-ccw.nef" ] || echo "screenshots.sh: the cancelled output is there" >&2
stop

# Stepflip: its open dialog, and the same file chosen for input and output.
start stepflip Stepflip
choose_files stepflip cells "$data/cells.chc"
# Replacing the existing file is confirmed.
sleep 0.7
xdotool key y
sleep 0.5
snap "$window" stepflip-window.png
click "$window" $convert_button
snap_box Error stepflip-same-file.png
stop
rm -rf "$data"
