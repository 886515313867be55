#!/usr/bin/env bash
# Builds everything and starts a converter: Efdflip unless another is named
# (scripts/run.sh stepflip).
set -euo pipefail
cd "$(dirname "$0")/.."
program="${1:-efdflip}"
case "$program" in
  efdflip|stepflip) ;;
  *) echo "usage: scripts/run.sh [efdflip|stepflip]" >&2; exit 2 ;;
esac

scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build

binary="build/$program/$program"
if [ ! -x "$binary" ]; then
  echo "The windowed programs are not built here; converting an example with contourflip instead:"
  build/contourflip/contourflip examples/leaves.nef build/leaves-flipped.nef
  echo "Wrote build/leaves-flipped.nef from examples/leaves.nef."
  exit 0
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: $program is a desktop program and needs one (DISPLAY is not set)." >&2
  echo "On a machine without a desktop, run it under a virtual one: xvfb-run $binary" >&2
  echo "or convert from the command line: build/contourflip/contourflip INPUT OUTPUT" >&2
  exit 1
fi
exec "$binary"
