#!/usr/bin/env bash
# Checks under a real window manager that each program's window is active
# again, with the keyboard focus on the button that had it, after every
# dialog and box: the save dialog's replace prompt answered Yes with the mouse
# and with the keys, a cancelled dialog, a file chosen after the open
# dialog's name-completion list dropped down, the message at the end of a
# run, and the progress box of a slow run. Active and focused as X has it
# and as assistive technology sees it: the window AT-SPI calls active and the
# control it calls focused, which a screen reader such as Orca speaks. Runs
# Xvfb with openbox and the AT-SPI registry on a D-Bus session of its own,
# and drives both programs with xdotool. Prints one line per check with its
# count of successes, and exits 1 when any try failed.
#
#   scripts/focus-check.sh [TRIES]      TRIES of each check (default 10)
#
# CONTOURFLIP_BUILD_DIR names the build folder (default build).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${CONTOURFLIP_BUILD_DIR:-build}
tries=${1:-10}

scripts/install-deps.sh desktop
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target efdflip stepflip -j2 >/dev/null

# A D-Bus session of its own, for the accessibility bus and its registry.
if [ -z "${CONTOURFLIP_FOCUS_SESSION:-}" ]; then
  CONTOURFLIP_FOCUS_SESSION=1 exec dbus-run-session -- "$0" "$@" 2> >(grep --line-buffered -v -e '^dbus-daemon' -e '^SpiRegistry' >&2)
fi
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
# The registry up before the programs, so that they register with it, and a
# listener in the place of a screen reader.
/usr/bin/python3 -c 'import pyatspi; pyatspi.Registry.getDesktop(0)'
scripts/atspi-listen.py &
listener=$!

work=$(mktemp -d)
feeder=""
cleanup_more() {
  [ -z "$feeder" ] || kill "$feeder" 2>/dev/null || true
  kill "$listener" 2>/dev/null || true
  rm -rf "$work"
}
. scripts/desktop.sh
desktop_up :87
window_manager_up
launch() { cd "$work" && exec "$root/$build/$1/$1" 2>/dev/null; }
# The newest visible window of a title, waiting up to 5 s for it.
wait_window() { window_of "$1" 5; }

# Whether assistive technology sees the main window active, with the focus
# on the button $focused names.
seen_by_screen_reader() {
  local active control
  IFS=$'\t' read -r active control < <("$root/scripts/atspi-focus.py" "$title")
  [ "$active" = "$title ver.0.8" ] || { fail "$check_name: AT-SPI has no active window ($active)"; return 1; }
  [ "$control" = "push button:$focused" ] || { fail "$check_name: AT-SPI has the focus on '$control'"; return 1; }
}

# Whether the main window is active and the keys go to the button that had
# the focus: the keys given (ending in Enter) must bring up the dialog of the
# title given, which is then closed with Escape.
active_with_focus() {
  local keys=$1 expected=$2
  sleep 0.5
  [ "$(xdotool getactivewindow 2>/dev/null || true)" = "$window" ] || { fail "$check_name: the window is not active"; return 1; }
  seen_by_screen_reader || return 1
  xdotool key $keys
  [ -n "$(wait_window "$expected")" ] || { fail "$check_name: the keys went elsewhere"; return 1; }
  xdotool key Escape
  wait_gone "$expected" || { fail "$check_name: $expected stays up"; return 1; }
  sleep 0.3
  [ "$(xdotool getactivewindow 2>/dev/null || true)" = "$window" ] || { fail "$check_name: inactive after $expected"; return 1; }
}

# Clicks the button at WHERE and waits for its dialog: open_dialog WHERE TITLE.
open_dialog() {
  xdotool mousemove --window "$window" $1 click 1
  [ -n "$(wait_window "^$2\$")" ] || { fail "$check_name: no $2"; return 1; }
  sleep 0.3
}

# To, an existing file, and the replace prompt answered Yes, all with the
# mouse; Yes is the prompt's left button, placed from its lower right corner.
replace_by_mouse() {
  focused=To
  open_dialog "$to_button" "Save As" || return 1
  xdotool type --delay 10 "$work/out.$ext"
  xdotool key Return
  local prompt
  prompt=$(wait_window "^Save As$")
  sleep 0.3
  eval "$(xdotool getwindowgeometry --shell "$prompt")"
  xdotool mousemove --window "$prompt" $((WIDTH - 138)) $((HEIGHT - 23)) click 1
  wait_gone "^Save As$" || { fail "$check_name: the save dialog stays up"; return 1; }
  active_with_focus Return "^Save As$"
}
# The same with the keys: from the From field Tab to To, Enter, the name,
# Enter, y.
replace_by_keys() {
  focused=To
  xdotool mousemove --window "$window" $from_field click 1
  sleep 0.2
  xdotool key Tab Tab Tab  # edTo, btFrom, then btTo
  xdotool key Return
  [ -n "$(wait_window '^Save As$')" ] || { fail "$check_name: no save dialog"; return 1; }
  sleep 0.3
  xdotool type --delay 10 "$work/out.$ext"
  xdotool key Return
  sleep 0.5
  xdotool key y
  wait_gone "^Save As$" || { fail "$check_name: the save dialog stays up"; return 1; }
  active_with_focus Return "^Save As$"
}
# From, then Cancel.
cancel_dialog() {
  focused=From
  open_dialog "$from_button" Open || return 1
  xdotool key Escape
  wait_gone "^Open$" || { fail "$check_name: Open stays up"; return 1; }
  active_with_focus Return "^Open$"
}
# From, the input's name typed until the completion list drops down, then
# the rest of it and Enter: the list goes, then the dialog.
completion_list() {
  focused=From
  open_dialog "$from_button" Open || return 1
  xdotool type --delay 10 "$work/i"
  sleep 0.7
  xdotool type --delay 10 "n.$ext"
  xdotool key Return
  sleep 0.3
  # Enter may have taken the list's entry alone.
  xdotool search --onlyvisible --name '^Open$' >/dev/null 2>&1 && xdotool key Return
  wait_gone "^Open$" || { fail "$check_name: Open stays up"; return 1; }
  active_with_focus Return "^Open$"
}
# Convert, and OK on the message at its end. Enter on Convert would start
# another run: Shift+Tab from it to To, then Enter.
message_box() {
  focused=Convert
  xdotool mousemove --window "$window" $convert_button click 1
  [ -n "$(wait_window '^Message$')" ] || { fail "$check_name: no Message"; return 1; }
  sleep 0.3
  xdotool key Return
  wait_gone "^Message$" || { fail "$check_name: Message stays up"; return 1; }
  active_with_focus "shift+Tab Return" "^Save As$"
}
# A conversion that lasts two seconds, reading from a pipe fed slowly: the
# progress box comes and goes, then the message.
progress_box() {
  focused=Convert
  open_dialog "$from_button" Open || return 1
  xdotool type --delay 10 "$work/slow.$ext"
  xdotool key Return
  wait_gone "^Open$" || { fail "$check_name: Open stays up"; return 1; }
  # The file once with its header lines, then its records again and again:
  # a second header would be no record, and end the run at once.
  ({
    cat "$sample"
    for _ in $(seq 19); do sleep 0.1; grep -v '^#' "$sample"; done
  } >"$work/slow.$ext") &
  feeder=$!
  xdotool mousemove --window "$window" $convert_button click 1
  [ -n "$(wait_window "^$title\$")" ] || { fail "$check_name: no progress box"; return 1; }
  wait "$feeder" || true
  feeder=""
  [ -n "$(wait_window '^(Message|Data Format Error)$')" ] || { fail "$check_name: no message at the end"; return 1; }
  sleep 0.3
  xdotool key Return
  wait_gone "^(Message|Data Format Error)$" || { fail "$check_name: the message stays up"; return 1; }
  active_with_focus "shift+Tab Return" "^Save As$"
}

failed=0
check_name=""
# Says why a try failed, on standard error.
fail() {
  echo "  $title, $*" >&2
  return 1
}
check() {  # name function
  local ok=0
  check_name=$1
  for _ in $(seq "$tries"); do
    if "$2"; then ok=$((ok + 1)); else
      # Whatever is still up goes, so that the next try starts clean.
      [ -z "$feeder" ] || kill "$feeder" 2>/dev/null || true
      feeder=""
      xdotool key Escape 2>/dev/null || true
      sleep 0.5
      xdotool windowactivate --sync "$window" 2>/dev/null || true
    fi
  done
  printf '%-10s %-30s %d of %d\n' "$title" "$1" "$ok" "$tries"
  [ "$ok" -eq "$tries" ] || failed=1
}

for setup in "efdflip Efdflip nef examples/leaves.nef" "stepflip Stepflip chc examples/cells.chc"; do
  read -r name title ext sample <<<"$setup"
  sample=$root/$sample
  cp "$sample" "$work/in.$ext"
  echo old >"$work/out.$ext"
  mkfifo "$work/slow.$ext"
  start "$name" "$title"
  check "replace prompt, mouse" replace_by_mouse
  check "replace prompt, keys" replace_by_keys
  check "dialog cancelled" cancel_dialog
  check "completion list" completion_list
  # The input for the message box checks.
  xdotool mousemove --window "$window" $from_button click 1
  wait_window '^Open$' >/dev/null
  sleep 0.3
  xdotool type --delay 10 "$work/in.$ext"
  xdotool key Return
  wait_gone "^Open$"
  check "message box" message_box
  check "progress box" progress_box
  stop
done
exit "$failed"
