#!/usr/bin/env bash
# CPU time of the commands that decide record by record (--to, --report,
# --align) against the plain conversion of the same file, measured in the
# same run, interleaved: on 50,000 generated nef records of 20 harmonics and
# 13,500 generated chains, as bench/run.sh generates them. The goals: --to at
# most 2 times the plain conversion, --report at most 2.5, --align at most 3.
#
#   bench/decide.sh          5 runs per command; medians
#   RUNS=9 bench/decide.sh
#   BUILD=build bench/decide.sh   an existing tree configured with
#                                 -DCONTOURFLIP_BUILD_BENCHMARKS=ON
#
# Builds in build-bench/build and keeps its inputs in build-bench/data, as
# bench/run.sh does.
set -euo pipefail
cd "$(dirname "$0")/.."
out="$PWD/build-bench/decide"
runs="${RUNS:-5}"
. bench/setup.sh
nef="$data/nef1x.nef"
chc="$data/chc1x.chc"
[ -e "$nef" ] || "$build/bench/generate_data" nef 50000 "$nef"
[ -e "$chc" ] || "$build/bench/generate_data" chc 13500 "$chc"

echo "load before: $(cut -d' ' -f1 /proc/loadavg)"
for ((i = 1; i <= runs; i++)); do
  for kind in nef chc; do
    input=$([ "$kind" = nef ] && echo "$nef" || echo "$chc")
    "$measure" "$out/$kind-plain" "$tool" "$input" "$out/out.$kind"
    "$measure" "$out/$kind-to" "$tool" --to ccw "$input" "$out/out.$kind" 2>/dev/null
    "$measure" "$out/$kind-report" "$tool" --report "$input" >/dev/null
  done
  "$measure" "$out/nef-align" "$tool" --align "$nef" "$out/out.nef" 2>/dev/null
done
echo "load after: $(cut -d' ' -f1 /proc/loadavg)"

printf '%-14s %10s %10s %8s %6s\n' command "CPU s" "plain s" ratio goal
verdict() {  # kind command goal
  local cpu plain
  cpu=$(median "$out/$1-$2" 2)
  plain=$(median "$out/$1-plain" 2)
  awk -v c="$cpu" -v p="$plain" -v g="$3" -v name="--$2 $1" \
    'BEGIN { r = c / p; printf "%-14s %10.3f %10.3f %8.2f %6s %s\n", name, c, p, r, g, r <= g ? "met" : "MISSED" }'
}
verdict nef to 2
verdict chc to 2
verdict nef report 2.5
verdict chc report 2.5
verdict nef align 3
echo "runs: $runs each, interleaved; medians of CPU time (user and system)"
