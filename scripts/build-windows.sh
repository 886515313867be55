#!/usr/bin/env bash
# Builds Efdflip.exe, Stepflip.exe and contourflip.exe for 64-bit Windows
# with Debian's mingw-w64 and packs them with their README into
# BUILD_DIR/contourflip-VERSION-win64.zip. On a fresh Debian 12 machine:
#   scripts/build-windows.sh [BUILD_DIR [CMAKE_OPTION...]]
# BUILD_DIR is build-windows by default. With CONTOURFLIP_WINDOWS_ARCH=i686
# it makes the 32-bit programs instead. CONTOURFLIP_CMAKE_ARGS adds options
# to the configuration, as for scripts/test.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-windows}
shift $(($# > 0 ? 1 : 0))
arch=${CONTOURFLIP_WINDOWS_ARCH:-x86_64}
scripts/install-deps.sh windows
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="cmake/mingw-w64-$arch.cmake" \
  ${CONTOURFLIP_CMAKE_ARGS:-} "$@"
cmake --build "$build" -j2
(cd "$build" && cpack -B "$PWD" >/dev/null)
ls "$build"/contourflip-*.zip
