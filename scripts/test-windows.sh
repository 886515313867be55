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

. scripts/wine-prefix.sh
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --test-dir "$build" --output-on-failure -j2
