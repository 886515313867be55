# Sourced by the scripts that drive the programs' windows as a user would:
# a virtual X display with a light window manager, taken down on exit, and
# the steps of a user at a window. The caller defines launch NAME TITLE (how
# a program starts, in the foreground) and may define cleanup_more (what else
# goes on exit).

# The buttons' and the From field's centres in the window's client area.
from_button="69 112"
to_button="69 186"
convert_button="229 236"
from_field="269 112"

program=""
window=""

# Xvfb on the first free display from FIRST (":97"), DISPLAY set to it.
desktop_up() {
  display=$1
  while [ -e "/tmp/.X11-unix/X${display#:}" ]; do display=":$((${display#:} + 1))"; done
  Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  trap desktop_down EXIT
  export DISPLAY=$display
  for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
}
# The window manager, for frames and for windows that become active.
window_manager_up() {
  openbox >/dev/null 2>&1 &
  wm=$!
  sleep 1
}
desktop_down() {
  [ -z "$program" ] || kill "$program" 2>/dev/null || true
  if declare -F cleanup_more >/dev/null; then cleanup_more; fi
  [ -z "${wm:-}" ] || kill "$wm" 2>/dev/null || true
  [ -z "${xvfb:-}" ] || kill "$xvfb" 2>/dev/null || true
}

# The newest visible window of a title, waiting up to SECONDS (default 30)
# for it; empty if none came.
window_of() {
  local found=""
  for _ in $(seq $((${2:-30} * 10))); do
    found=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | tail -n 1 || true)
    [ -n "$found" ] && break
    sleep 0.1
  done
  echo "$found"
}
# Waits until no visible window has the title.
wait_gone() {
  for _ in $(seq 100); do
    xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  return 1
}
click() { xdotool mousemove --window "$1" "$2" "$3" click 1; }

# Starts a program and waits for its window: start NAME TITLE.
start() {
  launch "$1" "$2" &
  program=$!
  window=$(window_of "^$2 ver.0.8$")
  xdotool windowactivate --sync "$window" 2>/dev/null || true
  sleep 0.5
}
stop() {
  xdotool windowclose "$window" 2>/dev/null || true
  for _ in $(seq 50); do kill -0 "$program" 2>/dev/null || break; sleep 0.1; done
  kill "$program" 2>/dev/null || true
  wait "$program" 2>/dev/null || true
  program=""
}

# Pictures go to $shots, their names after $shot_prefix.
snap() {
  sleep 0.7
  import -window "$1" -frame "$shots/$shot_prefix$2"
  echo "wrote $shots/$shot_prefix$2"
}
# Photographs the message box of a title and presses its OK button.
snap_box() {
  local box
  box=$(window_of "^$1$")
  snap "$box" "$2"
  xdotool windowactivate --sync "$box" 2>/dev/null || true
  xdotool key Return
  sleep 0.5
}
# Chooses the input through the open dialog (typed without its extension,
# the dialog's picture taken) and the output through the save dialog, giving
# each dialog $dialog_settle seconds more to fill itself.
# Usage: choose_files PROGRAM TYPED_INPUT OUTPUT
choose_files() {
  click "$window" $from_button
  local dialog
  dialog=$(window_of "^Open$")
  sleep "${dialog_settle:-0}"
  snap "$dialog" "$1-open-dialog.png"
  xdotool type --delay 20 "$2"
  xdotool key Return
  sleep 0.5
  sleep "${dialog_settle:-0}"
  click "$window" $to_button
  window_of "^Save As$" >/dev/null
  sleep 0.5
  sleep "${dialog_settle:-0}"
  xdotool type --delay 20 "$3"
  xdotool key Return
}

# Stepflip with one file chosen for input and output (the replace prompt
# confirmed with KEY), the window's picture, and the error box Convert
# brings. Usage: same_file_shots OUTPUT KEY
same_file_shots() {
  start stepflip Stepflip
  choose_files stepflip cells "$1"
  sleep 0.7
  sleep "${dialog_settle:-0}"
  xdotool key "$2"
  sleep 0.5
  snap "$window" stepflip-window.png
  click "$window" $convert_button
  snap_box Error stepflip-same-file.png
  stop
}
