#!/bin/sh
# Runs the window tests of the layout and its texts at a screen dpi, set in
# the Wine prefix for the while and put back to 96; the texts again without
# Tahoma, in the desktop's message font a Windows machine falls back on:
# at-dpi.sh EMULATOR PROGRAM DPI
set -eu
key='HKCU\Control Panel\Desktop'
"$1" reg add "$key" /v LogPixels /t REG_DWORD /d "$3" /f >/dev/null 2>&1
trap '"$1" reg add "$key" /v LogPixels /t REG_DWORD /d 96 /f >/dev/null 2>&1' EXIT
export CONTOURFLIP_DPI=$3
"$1" "$2" --gtest_filter='*EveryTextFitsAtThisDpi*:*WindowAndControlsAsLaidOut*:Controls.*'
sh "$(dirname "$0")/without-tahoma.sh" "$1" "$2"
