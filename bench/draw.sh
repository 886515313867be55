#!/usr/bin/env bash
# Time and peak memory of `contourflip --draw` on generated files of 5,000,
# 20,000 and 50,000 records (nef: 20 harmonics each; chc: 500 to 3,000 codes
# each), against `--report` of the same files (the same reading without the
# drawing); then every page of the 50,000-record drawings opened in headless
# Chromium, each page's time to a picture, and the tallest page made a PNG by
# rsvg-convert. The figures of docs/performance.md, "Drawing".
#
#   bench/draw.sh           5 runs per command, interleaved; medians
#   RUNS=9 bench/draw.sh
#   BUILD=build bench/draw.sh    an existing tree configured with
#                                -DCONTOURFLIP_BUILD_BENCHMARKS=ON
#   OPEN=0 bench/draw.sh    without opening the pages
#
# Builds in build-bench/build and keeps its inputs in build-bench/data, as
# bench/run.sh does.
set -euo pipefail
cd "$(dirname "$0")/.."
out="$PWD/build-bench/draw"
runs="${RUNS:-5}"
. bench/setup.sh
export LC_ALL=C.UTF-8

for format in nef chc; do
  for records in 5000 20000 50000; do
    file="$data/draw$records.$format"
    [ -e "$file" ] || "$build/bench/generate_data" "$format" "$records" "$file"
  done
done

echo "load before: $(cut -d' ' -f1 /proc/loadavg)"
for ((i = 1; i <= runs; i++)); do
  for format in nef chc; do
    for records in 5000 20000 50000; do
      input="$data/draw$records.$format"
      rm -f "$out"/draw*.svg
      "$measure" "$out/$format$records.draw" "$tool" --draw "$out/draw.svg" "$input"
      "$measure" "$out/$format$records.report" "$tool" --report "$input" >/dev/null
      mkdir -p "$out/$format$records"
      rm -f "$out/$format$records"/*.svg
      mv "$out"/draw*.svg "$out/$format$records/"
    done
  done
done
echo "load after: $(cut -d' ' -f1 /proc/loadavg)"

failed=$(cat "$out"/*.draw "$out"/*.report | awk '$4 != 0' | wc -l)
printf '\n%-6s %8s %9s %10s %10s %8s %12s %10s %7s %6s %8s %s\n' format records "input MB" "draw wall" "draw CPU" \
  "peak MB" "report wall" "report MB" "SVG MB" pages "tallest" "panels, well-formed"
for format in nef chc; do
  for records in 5000 20000 50000; do
    pages=("$out/$format$records"/*.svg)
    panels=$(cat "${pages[@]}" | grep -c '<g class="panel"')
    wellformed=yes
    for page in "${pages[@]}"; do xmllint --noout --huge "$page" 2>/dev/null || wellformed=NO; done
    tallest=$(sed -n 's/^<svg [^>]*height="\([0-9.]*\)".*/\1/p' "${pages[@]}" | sort -g | tail -1)
    printf '%-6s %8s %9.1f %10.3f %10.3f %8.1f %12.3f %10.1f %7.1f %6s %8s %s, %s\n' "$format" "$records" \
      "$(stat -c %s "$data/draw$records.$format" | awk '{ print $1 / 1e6 }')" \
      "$(median "$out/$format$records.draw" 1)" "$(median "$out/$format$records.draw" 2)" \
      "$(median "$out/$format$records.draw" 3 | awk '{ print $1 / 1024 }')" \
      "$(median "$out/$format$records.report" 1)" \
      "$(median "$out/$format$records.report" 3 | awk '{ print $1 / 1024 }')" \
      "$(cat "${pages[@]}" | wc -c | awk '{ print $1 / 1e6 }')" "${#pages[@]}" "$tallest" "$panels" "$wellformed"
  done
done
echo "runs: $runs each, interleaved; medians; failed runs: $failed"

[ "${OPEN:-1}" = 1 ] || exit 0
# Every page of the largest drawings, opened and drawn by headless Chromium
# at its own size: the seconds each took, the longest, and any that did not
# open within 60 s.
command -v chromium >/dev/null && command -v rsvg-convert >/dev/null || {
  echo "chromium or rsvg-convert missing: scripts/install-deps.sh drawing" >&2
  exit 1
}
profile=$(mktemp -d)
trap 'rm -rf "$profile"' EXIT
for format in nef chc; do
  slowest=0 opened=0 unopened=0
  for page in "$out/${format}50000"/*.svg; do
    read -r width height < <(sed -n 's/^<svg [^>]*width="\([0-9.]*\)" height="\([0-9.]*\)".*/\1 \2/p' "$page")
    start=$(date +%s.%N)
    if timeout 60 chromium --headless --no-sandbox --disable-gpu --disable-background-networking \
      --disable-component-update --disable-sync --no-first-run --hide-scrollbars --user-data-dir="$profile" \
      --window-size="${width%.*},${height%.*}" --screenshot="$profile/page.png" "file://$page" >/dev/null 2>&1 &&
      [ -s "$profile/page.png" ]; then
      opened=$((opened + 1))
    else
      unopened=$((unopened + 1))
    fi
    rm -f "$profile/page.png"
    slowest=$(awk -v s="$slowest" -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { t = b - a; print (t > s) ? t : s }')
  done
  tallest=$(grep -l "height=\"$(sed -n 's/^<svg [^>]*height="\([0-9.]*\)".*/\1/p' "$out/${format}50000"/*.svg |
    sort -g | tail -1)\"" "$out/${format}50000"/*.svg | head -1)
  if rsvg-convert "$tallest" -o "$profile/tallest.png" 2>/dev/null; then png=yes; else png=NO; fi
  printf '%s 50000: %d pages opened in Chromium, %d not; slowest %.1f s (start included); PNG of the tallest page: %s\n' \
    "$format" "$opened" "$unopened" "$slowest" "$png"
done
