#!/usr/bin/env bash
# Takes the Windows pictures in docs/screenshots/ (windows-*.png): each
# program's window, its open dialog and a message box, the Windows programs
# running under Wine on a virtual X display, driven with xdotool as a user
# would drive them. CONTOURFLIP_BUILD_DIR names the Windows build folder
# (default build-windows).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${CONTOURFLIP_BUILD_DIR:-build-windows}
shots=$root/docs/screenshots

scripts/install-deps.sh windows
# The virtual display, a light window manager for the frames, and the tools
# that click, type and take the pictures.
missing=()
for package in xvfb xauth xdotool imagemagick openbox x11-utils; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
cmake --build "$build" --target efdflip stepflip -j2

display=:97
while [ -e "/tmp/.X11-unix/X${display#:}" ]; do display=":$((${display#:} + 1))"; done
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp &
xvfb=$!
work=$(mktemp -d)
program=""
cleanup() {
  [ -z "$program" ] || kill "$program" 2>/dev/null || true
  wineserver -k 2>/dev/null || true
  rm -rf "$WINEPREFIX"
  [ -z "${wm:-}" ] || kill "$wm" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
export DISPLAY=$display
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
# The Wine prefix on this display (its cleanup is the one above).
. scripts/wine-prefix.sh
trap cleanup EXIT
openbox >/dev/null 2>&1 &
wm=$!
sleep 1

# Readable paths in the fields.
data=/tmp/shapes
rm -rf "$data"
mkdir -p "$data"
cp examples/leaves.nef examples/cells.chc "$data"/

window_of() { xdotool search --sync --onlyvisible --name "$1" | head -n 1; }
click() { xdotool mousemove --window "$1" "$2" "$3" click 1; }
snap() {
  sleep 0.7
  import -window "$1" -frame "$shots/windows-$2"
  echo "wrote docs/screenshots/windows-$2"
}
# The buttons' centres in the window's client area.
from_button="69 112"
to_button="69 186"
convert_button="229 236"

start() {
  (cd "$data" && exec "$root/scripts/wine-exec.sh" "$root/$build/$1/$2.exe") &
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
  sleep 1.5  # Wine fills the folder's list after the dialog shows
  snap "$dialog" "$1-open-dialog.png"
  xdotool type --delay 20 "$2"
  xdotool key Return
  sleep 1
  sleep 0.5
  click "$window" $to_button
  window_of "^Save As$" >/dev/null
  sleep 1.5
  xdotool type --delay 20 "$3"
  xdotool key Return
}

# Efdflip: the open dialog, then a whole conversion and its message.
start efdflip Efdflip
choose_files efdflip leaves leaves-ccw.nef  # in the folder the dialog opens on
sleep 0.5
snap "$window" efdflip-window.png
click "$window" $convert_button
snap_box Message efdflip-done.png
stop

# Stepflip: its open dialog, and the same file chosen for input and output.
start stepflip Stepflip
choose_files stepflip cells cells.chc
# Replacing the existing file is confirmed.
sleep 1
xdotool key Return
sleep 0.5
snap "$window" stepflip-window.png
click "$window" $convert_button
snap_box Error stepflip-same-file.png
stop
rm -rf "$data"
