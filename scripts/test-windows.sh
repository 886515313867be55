#!/usr/bin/env bash
# Cross-builds the Windows programs and the tests with mingw-w64 and runs the
# tests under Wine: in a throwaway prefix, on a virtual display for the
# windows. scripts/test-windows.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-windows}
scripts/install-deps.sh windows
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
cmake --build "$build" -j2

WINEPREFIX=$(mktemp -d)
export WINEPREFIX WINEDEBUG=-all
# No Mono or Gecko: nothing here needs them, and Wine would offer to fetch them.
export WINEDLLOVERRIDES="mscoree,mshtml="
trap 'wineserver -k 2>/dev/null || true; rm -rf "$WINEPREFIX"' EXIT
# One server for every test program: a cold start takes seconds, and a
# server that goes away between two programs fails the next one's start.
wineserver -p
wineboot -i >/dev/null 2>&1
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --test-dir "$build" --output-on-failure -j2
