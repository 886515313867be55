#!/usr/bin/env bash
# Time and peak memory of `contourflip --draw` on generated files of 5,000
# records (nef: 20 harmonics each; chc: 500 to 3,000 codes each), and on four
# times as many, against `--report` of the same files (the same reading
# without the drawing). The figures of docs/performance.md, "Drawing".
#
#   bench/draw.sh           5 runs per command, interleaved; medians
#   RUNS=9 bench/draw.sh
#   BUILD=build bench/draw.sh    an existing tree configured with
#                                -DCONTOURFLIP_BUILD_BENCHMARKS=ON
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
  for records in 5000 20000; do
    file="$data/draw$records.$format"
    [ -e "$file" ] || "$build/bench/generate_data" "$format" "$records" "$file"
  done
done

echo "load before: $(cut -d' ' -f1 /proc/loadavg)"
for ((i = 1; i <= runs; i++)); do
  for format in nef chc; do
    for records in 5000 20000; do
      input="$data/draw$records.$format"
      rm -f "$out/draw.svg"
      "$measure" "$out/$format$records.draw" "$tool" --draw "$out/draw.svg" "$input"
      "$measure" "$out/$format$records.report" "$tool" --report "$input" >/dev/null
      cp "$out/draw.svg" "$out/$format$records.svg"
    done
  done
done
echo "load after: $(cut -d' ' -f1 /proc/loadavg)"

failed=$(cat "$out"/*.draw "$out"/*.report | awk '$4 != 0' | wc -l)
printf '\n%-6s %8s %9s %10s %10s %10s %12s %11s %9s %s\n' format records "input MB" "draw wall" "draw CPU" "peak MB" \
  "report wall" "report MB" "SVG MB" "panels, well-formed"
for format in nef chc; do
  for records in 5000 20000; do
    svg="$out/$format$records.svg"
    panels=$(grep -c '<g class="panel"' "$svg")
    wellformed=$(xmllint --noout --huge "$svg" 2>/dev/null && echo yes || echo NO)
    printf '%-6s %8s %9.1f %10.3f %10.3f %10.1f %12.3f %11.1f %9.1f %s, %s\n' "$format" "$records" \
      "$(stat -c %s "$data/draw$records.$format" | awk '{ print $1 / 1e6 }')" \
      "$(median "$out/$format$records.draw" 1)" "$(median "$out/$format$records.draw" 2)" \
      "$(median "$out/$format$records.draw" 3 | awk '{ print $1 / 1024 }')" \
      "$(median "$out/$format$records.report" 1)" \
      "$(median "$out/$format$records.report" 3 | awk '{ print $1 / 1024 }')" \
      "$(stat -c %s "$svg" | awk '{ print $1 / 1e6 }')" "$panels" "$wellformed"
  done
done
echo "runs: $runs each, interleaved; medians; failed runs: $failed"
