#!/bin/sh
# Runs window tests that need the form's font missing, with Tahoma taken
# out of the Wine prefix for the while, and puts it back:
# the fallback font's own tests and every text's fit.
#   without-tahoma.sh EMULATOR PROGRAM
set -eu
fonts="${WINEPREFIX:-$HOME/.wine}/drive_c/windows/Fonts"
aside=$(mktemp -d)
for font in tahoma.ttf tahomabd.ttf; do
  if [ -e "$fonts/$font" ] || [ -L "$fonts/$font" ]; then mv "$fonts/$font" "$aside/"; fi
done
trap 'for kept in "$aside"/*; do [ -e "$kept" ] || [ -L "$kept" ] && mv "$kept" "$fonts/"; done; rmdir "$aside"' EXIT
CONTOURFLIP_TAHOMA_REMOVED=1 "$1" "$2" --gtest_filter='*EveryTextFitsAtThisDpi*:WithoutTahoma.*'
