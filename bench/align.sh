#!/usr/bin/env bash
# Time and peak memory of `contourflip --align` on 50,000 generated nef
# records of 20 harmonics, against `--report` of the same file (one reading
# of it). The goals: --align in at most twice --report's time, and a few tens
# of bytes a record beyond the even harmonics it keeps (10 of 20 harmonics,
# four floats each: 160 bytes a record).
#
#   bench/align.sh          5 runs per command, interleaved; medians
#   RUNS=9 bench/align.sh
#   BUILD=build bench/align.sh   an existing tree configured with
#                                -DCONTOURFLIP_BUILD_BENCHMARKS=ON
#
# Builds in build-bench/build and keeps its inputs in build-bench/data, as
# bench/run.sh does.
set -euo pipefail
cd "$(dirname "$0")/.."
out="$PWD/build-bench/align"
runs="${RUNS:-5}"
records=50000
. bench/setup.sh
input="$data/nef1x.nef"
[ -e "$input" ] || "$build/bench/generate_data" nef "$records" "$input"

echo "load before: $(cut -d' ' -f1 /proc/loadavg)"
for ((i = 1; i <= runs; i++)); do
  "$measure" "$out/report" "$tool" --report "$input" >/dev/null
  "$measure" "$out/align" "$tool" --align "$input" "$out/aligned.nef" 2>"$out/align.err"
done
echo "load after: $(cut -d' ' -f1 /proc/loadavg)"

failed=$(cat "$out/report" "$out/align" | awk '$4 != 0' | wc -l)
report_wall=$(median "$out/report" 1)
align_wall=$(median "$out/align" 1)
report_cpu=$(median "$out/report" 2)
align_cpu=$(median "$out/align" 2)
report_kib=$(median "$out/report" 3)
align_kib=$(median "$out/align" 3)
printf '%-9s %10s %10s %10s\n' command "wall s" "CPU s" "peak MB"
for command in report align; do
  printf '%-9s %10.3f %10.3f %10.1f\n' "$command" "$(median "$out/$command" 1)" "$(median "$out/$command" 2)" \
    "$(median "$out/$command" 3 | awk '{ print $1 / 1024 }')"
done
# By CPU time, the work of each; by wall time, which holds --align's flush
# of its output to the disk as well, and the machine's load.
awk -v a="$align_cpu" -v r="$report_cpu" -v aw="$align_wall" -v rw="$report_wall" \
  'BEGIN { ratio = a / r; printf "time: --align %.2f times --report by CPU time (goal: at most 2): %s; %.2f times by wall time\n",
           ratio, ratio <= 2 ? "met" : "MISSED", aw / rw }'
awk -v a="$align_kib" -v r="$report_kib" -v n="$records" \
  'BEGIN { beyond = ((a - r) * 1024 - n * 160) / n;
           printf "memory: %.0f bytes a record beyond the even blocks (goal: a few tens): %s\n", beyond, beyond <= 64 ? "met" : "MISSED" }'
echo "runs: $runs each, interleaved; medians; failed runs: $failed"
sed 's/^/  /' "$out/align.err"
