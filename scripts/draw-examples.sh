#!/usr/bin/env bash
# Draws the example files with `contourflip --draw`, checks the SVG with
# xmllint, and renders it in headless Chromium to the PNG the README shows:
#
#   scripts/draw-examples.sh [BUILD]     BUILD: the build folder (default build)
#
# Installs Chromium and xmllint from Debian's packages when missing
# (scripts/install-deps.sh drawing), and builds contourflip only.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
picture=docs/screenshots/examples-drawing.png

scripts/install-deps.sh drawing
[ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target contourflip -j2 >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Named as given, so that the panels say examples/...
"$build/contourflip/contourflip" --draw "$work/examples.svg" examples/leaves.nef examples/cells.chc examples/mixed.chc
xmllint --noout "$work/examples.svg"

# The window is the sheet's own size; twice the pixels for sharp lines.
read -r width height < <(sed -n 's/^<svg [^>]*width="\([0-9.]*\)" height="\([0-9.]*\)".*/\1 \2/p' "$work/examples.svg")
chromium --headless --no-sandbox --disable-gpu --disable-background-networking --disable-component-update \
  --disable-sync --no-first-run --hide-scrollbars --user-data-dir="$work/profile" --force-device-scale-factor=2 \
  --window-size="${width%.*},${height%.*}" --screenshot="$work/examples.png" "file://$work/examples.svg" \
  >"$work/chromium.log" 2>&1 || { cat "$work/chromium.log" >&2; exit 1; }
cp "$work/examples.png" "$picture"
echo "$picture: the drawing of examples/ (${width%.*} x ${height%.*} at twice the pixels)"
