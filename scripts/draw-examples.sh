#!/usr/bin/env bash
# Draws the example files with `contourflip --draw`, checks the SVG with
# xmllint, and renders it in headless Chromium to the PNG the README shows;
# then the same for a generated data set of 3,000 records, drawn with --only
# so that the summary counts them all and only those to look at are drawn:
#
#   scripts/draw-examples.sh [BUILD]     BUILD: the build folder (default build)
#
# Installs Chromium and xmllint from Debian's packages when missing
# (scripts/install-deps.sh drawing), and builds contourflip only.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"

scripts/install-deps.sh drawing
[ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target contourflip -j2 >/dev/null
tool="$build/contourflip/contourflip"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Renders an SVG page in headless Chromium at twice the pixels, for sharp
# lines: the whole page, or its first HEIGHT pixels.
render() {  # SVG PNG [HEIGHT]
  local width height
  read -r width height < <(sed -n 's/^<svg [^>]*width="\([0-9.]*\)" height="\([0-9.]*\)".*/\1 \2/p' "$1")
  height="${3:-${height%.*}}"
  chromium --headless --no-sandbox --disable-gpu --disable-background-networking --disable-component-update \
    --disable-sync --no-first-run --hide-scrollbars --user-data-dir="$work/profile" --force-device-scale-factor=2 \
    --window-size="${width%.*},$height" --screenshot="$work/shot.png" "file://$1" \
    >"$work/chromium.log" 2>&1 || { cat "$work/chromium.log" >&2; exit 1; }
  cp "$work/shot.png" "$2"
  echo "$2: $1 (${width%.*} x $height at twice the pixels)"
}

# Named as given, so that the headings say the files' names.
"$tool" --draw "$work/examples.svg" examples/leaves.nef examples/cells.chc examples/mixed.chc
xmllint --noout "$work/examples.svg"
render "$work/examples.svg" docs/screenshots/examples-drawing.png

# 3,000 nef records of 20 harmonics as a shape program writes them: the
# first harmonic normalised, running either way at random, the others
# shrinking with their order; every 250th record all zeros. The same bytes
# every time (awk's own random numbers from a fixed seed).
awk 'BEGIN {
  srand(29)
  print "#HARMO 20"
  for (r = 1; r <= 3000; r++) {
    printf "Quercus_robur_site_%s_tree%02d_leaf_%04d\n", substr("ABC", r % 3 + 1, 1), r % 40, r
    for (n = 1; n <= 20; n++) {
      if (r % 250 == 0) { a = b = c = d = 0 }
      else if (n == 1) { a = 1; b = 0; c = 0; d = (rand() < 0.97 ? 1 : -1) * (0.2 + rand() * 0.6) }
      else { s = 0.4 / (n * n); a = (rand() - 0.5) * 2 * s; b = (rand() - 0.5) * 2 * s; c = (rand() - 0.5) * 2 * s; d = (rand() - 0.5) * 2 * s }
      printf "%15.7e%15.7e%15.7e%15.7e\n", a, b, c, d
    }
  }
}' >"$work/leaves.nef"
"$tool" --only cw,degenerate,invalid,open --draw "$work/leaves.svg" "$work/leaves.nef"
xmllint --noout "$work/leaves.svg"
render "$work/leaves.svg" docs/screenshots/data-set-drawing.png 760
