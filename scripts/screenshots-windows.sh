#!/usr/bin/env bash
# Takes the Windows pictures in docs/screenshots/ (windows-*.png): each
# program's window (at 96 dpi, Wine's default), its open dialog and message
# boxes, the Windows programs running under Wine on a virtual X display, driven with xdotool as a user
# would drive them. CONTOURFLIP_BUILD_DIR names the Windows build folder
# (default build-windows).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${CONTOURFLIP_BUILD_DIR:-build-windows}

# The cross compilers and Wine; the virtual display, a light window manager
# for the frames, and the tools that click, type and take the pictures.
scripts/install-deps.sh windows desktop pictures

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
cmake --build "$build" --target efdflip stepflip -j2

work=$(mktemp -d)
cleanup_more() {
  wineserver -k 2>/dev/null || true
  rm -rf "$WINEPREFIX" "$work"
}
. scripts/desktop.sh
desktop_up :97
# The Wine prefix on this display (its cleanup is the one above).
. scripts/wine-prefix.sh
trap desktop_down EXIT
window_manager_up

# Readable paths in the fields.
data=/tmp/shapes
rm -rf "$data"
mkdir -p "$data"
cp examples/leaves.nef examples/cells.chc "$data"/

shots=${CONTOURFLIP_SHOTS_DIR:-$root/docs/screenshots}
shot_prefix=windows-
# Wine fills a dialog's folder list a while after it shows.
dialog_settle=1.5
launch() { cd "$data" && exec "$root/scripts/wine-exec.sh" "$root/$build/$1/$2.exe"; }

# Efdflip: the open dialog, then a whole conversion and its message; then
# an input gone before Convert, and its message.
start efdflip Efdflip
choose_files efdflip leaves leaves-ccw.nef  # in the folder the dialog opens on
sleep 0.5
snap "$window" efdflip-window.png
click "$window" $convert_button
snap_box Message efdflip-done.png
cp "$data/leaves.nef" "$data/moved.nef"
click "$window" $from_button
window_of "^Open$" >/dev/null
sleep "$dialog_settle"
xdotool type --delay 20 moved
xdotool key Return
sleep 0.5
rm "$data/moved.nef"
click "$window" $convert_button
snap_box Error efdflip-cannot-open.png
stop

# Stepflip: its open dialog, and the same file chosen for input and output.
same_file_shots cells.chc Return
rm -rf "$data"
