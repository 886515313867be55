#!/usr/bin/env bash
# Takes the pictures in docs/screenshots/ under a virtual X display: each
# program's window, its open dialog, a message box and the progress box of a
# long conversion (also at a desktop font of 24 pt, with a long name),
# driven with xdotool as a user would drive them.
# CONTOURFLIP_BUILD_DIR names the build folder (default build),
# CONTOURFLIP_SHOTS_DIR where the pictures go.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${CONTOURFLIP_BUILD_DIR:-build}

# The virtual display, a light window manager for the frames, and the tools
# that click, type and take the pictures.
scripts/install-deps.sh desktop pictures

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" --target efdflip stepflip contourflip -j2

work=$(mktemp -d)
hog=""
cleanup_more() {
  [ -z "$hog" ] || kill "$hog" 2>/dev/null || true
  rm -rf "$work"
}
. scripts/desktop.sh
desktop_up :97
window_manager_up

# The programs' file types, installed as `cmake --install` installs them, so
# that the dialogs name the files for what they are.
cmake --install "$build" --prefix "$work/prefix" >/dev/null

# Readable paths in the fields.
data=/tmp/shapes
rm -rf "$data"
mkdir -p "$data"
cp examples/leaves.nef examples/cells.chc "$data"/

shots=${CONTOURFLIP_SHOTS_DIR:-$root/docs/screenshots}
shot_prefix=""
launch() {
  cd "$data" && XDG_DATA_DIRS="$work/prefix/share:${XDG_DATA_DIRS:-/usr/local/share:/usr/share}" \
    exec "$root/$build/$1/$1"
}

# A nef file of 1.2 GB, the example's records over and over: long enough to
# convert for the progress box to show.
big_input() {
  tail -n +3 examples/leaves.nef >"$data/records"
  for _ in $(seq 20); do cat "$data/records" "$data/records" >"$data/twice" && mv "$data/twice" "$data/records"; done
  { head -n 2 examples/leaves.nef; cat "$data/records"; } >"$data/survey.nef"
  rm "$data/records"
}

# Types a path into the dialog of a title that the button at WHERE opens:
# type_into WHERE TITLE PATH.
type_into() {
  click "$window" $1
  window_of "^$2\$" >/dev/null
  sleep 0.5
  xdotool type --delay 20 "$3"
  xdotool key Return
  # The first Return may only close the name-completion list (it has, for
  # a long name with spaces): once more if the dialog is still up after a
  # while.
  local up=""
  for _ in $(seq 20); do
    up=$(xdotool search --onlyvisible --name "^$2\$" 2>/dev/null || true)
    [ -n "$up" ] || break
    sleep 0.1
  done
  [ -z "$up" ] || xdotool key Return
  wait_gone "^$2\$"
  sleep 0.5
}

# A long conversion from INPUT to OUTPUT, its progress box over the window
# photographed as PICTURE, then cancelled: progress_shot INPUT OUTPUT PICTURE.
progress_shot() {
  type_into "$from_button" Open "$1"
  type_into "$to_button" "Save As" "$2"
  # This machine converts even that in well under a second: for the box to
  # show, the program shares one core with a busy loop that it yields to.
  taskset -c 0 sh -c 'while :; do :; done' &
  hog=$!
  taskset -a -p -c 0 "$program" >/dev/null
  renice -n 10 -p "$program" >/dev/null
  click "$window" $convert_button
  box=$(window_of "^Efdflip$")
  [ -n "$box" ] || echo "screenshots.sh: no progress box for $3" >&2
  sleep 0.3
  # The main window in its frame, as the screen shows it: the box over it.
  import -window root "$shots/$3"
  mogrify -trim +repage "$shots/$3"
  echo "wrote $shots/$3"
  xdotool windowactivate --sync "$box" 2>/dev/null || true
  xdotool key Escape  # Cancel: the output is not made
  sleep 1
  kill "$hog"
  hog=""
  [ ! -e "$2" ] || echo "screenshots.sh: the cancelled output is there" >&2
}

# Efdflip: the open dialog, then a whole conversion and its message; an
# input gone before Convert and its message; then a long one, its progress
# box over the window.
start efdflip Efdflip
choose_files efdflip leaves "$data/leaves-ccw.nef"
sleep 0.5
snap "$window" efdflip-window.png
click "$window" $convert_button
snap_box Message efdflip-done.png
cp "$data/leaves.nef" "$data/moved.nef"
type_into "$from_button" Open "$data/moved.nef"
rm "$data/moved.nef"
click "$window" $convert_button
snap_box Error efdflip-cannot-open.png
big_input
progress_shot "$data/survey.nef" "$data/survey-ccw.nef" efdflip-progress.png
stop

# The same box for a user whose desktop font is raised to 24 pt (qt6ct's
# setting, which the window's own fixed font keeps out of the window) and
# a long file name: the name loses its middle and the box stays on the screen.
mkdir -p "$work/config/qt6ct"
cat >"$work/config/qt6ct/qt6ct.conf" <<'END'
[Fonts]
general="DejaVu Sans,24,-1,5,50,0,0,0,0,0"
END
long="survey of the leaves gathered along the northern slope in the spring and the autumn.nef"
ln "$data/survey.nef" "$data/$long"
QT_QPA_PLATFORMTHEME=qt6ct XDG_CONFIG_HOME="$work/config" start efdflip Efdflip
progress_shot "$data/$long" "$data/survey-ccw.nef" efdflip-progress-24pt.png
stop


# Stepflip: its open dialog, and the same file chosen for input and output.
same_file_shots "$data/cells.chc" y
rm -rf "$data"
