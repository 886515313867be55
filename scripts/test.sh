#!/usr/bin/env bash
# Builds everything and runs the whole test suite. CONTOURFLIP_CMAKE_ARGS
# adds options to the build's configuration (CI: -DCONTOURFLIP_WERROR=ON).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release ${CONTOURFLIP_CMAKE_ARGS:-}
cmake --build build
QT_QPA_PLATFORM=offscreen ctest --test-dir build --output-on-failure -j2
