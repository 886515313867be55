#!/usr/bin/env bash
# Cross-builds the Windows programs, their zip and the tests with mingw-w64
# (scripts/build-windows.sh) and runs the tests under Wine: in a throwaway
# prefix, on a virtual display for the windows.
#   scripts/test-windows.sh [BUILD_DIR [LINUX_BUILD_DIR]]
# BUILD_DIR is build-windows by default. With a Linux build folder, also
# scripts/compare-windows.sh against its contourflip, in the same prefix.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-windows}
linux=${2:-}
scripts/build-windows.sh "$build"

# The prefix is made on the virtual display, with a light window manager:
# without one Wine waits about two seconds for every window it shows.
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  set -e
  . scripts/wine-prefix.sh
  openbox >/dev/null 2>&1 &
  sleep 0.5
  ctest --test-dir "$1" --output-on-failure -j2
  [ -z "$2" ] || scripts/compare-windows.sh "$2" "$1"' test-windows "$build" "$linux"
