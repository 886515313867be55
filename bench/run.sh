#!/usr/bin/env bash
# Speed and memory of contourflip against two yardsticks, on generated data:
# `wc -w` (reading and splitting the file once) and a plain awk script doing
# the same conversion. Builds its own Release tree, generates the inputs once,
# runs the three commands RUNS times each, interleaved, and prints medians,
# ratios against the goals, and peak resident memory.
#
#   bench/run.sh            the file benchmark
#   bench/run.sh --micro    the micro-benchmarks of the hot pieces as well
#   RUNS=11 bench/run.sh    more runs per command (default 7)
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
work="$root/build-bench"
build="$work/build"
data="$work/data"
out="$work/out"
runs="${RUNS:-7}"
micro=0
[ "${1:-}" = "--micro" ] && micro=1

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCONTOURFLIP_BUILD_GUI=OFF \
  -DCONTOURFLIP_BUILD_TESTS=OFF -DCONTOURFLIP_BUILD_BENCHMARKS=ON >/dev/null
cmake --build "$build" --target contourflip generate_data microbench -j2 >/dev/null
tool="$build/contourflip/contourflip"
mkdir -p "$data" "$out"

# Inputs, generated once: 1x for time, 4x for memory.
generate() {  # format records file
  if [ ! -s "$data/$3" ] || [ "$(cat "$data/$3.records" 2>/dev/null)" != "$2" ]; then
    echo "generating $3 ..."
    "$build/bench/generate_data" "$1" "$2" "$data/$3"
    echo "$2" >"$data/$3.records"
  fi
}
generate nef 50000 nef1x.nef
generate chc 20000 chc1x.chc
generate nef 200000 nef4x.nef
generate chc 80000 chc4x.chc

# One locale for all three commands: C.UTF-8, where wc -w is fastest (faster
# than in C with coreutils 9), so the floor is the strictest; awk writes a
# decimal point in it.
export LC_ALL=C.UTF-8

# Runs one command; prints "seconds peak-KiB". Its output file is removed
# first: ext4 makes closing a file that was emptied and written anew wait for
# its data to be flushed (auto_da_alloc), which would time the disk.
measure() {  # stdout-file written-file command...
  local target="$1" written="$2" start end
  shift 2
  rm -f "$written"
  start=$EPOCHREALTIME
  /usr/bin/time -f "%M" -o "$out/time.txt" "$@" >"$target"
  end=$EPOCHREALTIME
  awk -v s="$start" -v e="$end" -v m="$(tail -n 1 "$out/time.txt")" 'BEGIN { printf "%.4f %d\n", e - s, m }'
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

for format in nef chc; do
  input="$data/${format}1x.$format"
  : >"$out/$format.wc" ; : >"$out/$format.cf" ; : >"$out/$format.awk"
  for ((i = 1; i <= runs; i++)); do
    measure /dev/null "" wc -w "$input" >>"$out/$format.wc"
    measure /dev/null "$out/flipped.$format" "$tool" "$input" "$out/flipped.$format" >>"$out/$format.cf"
    measure "$out/awk.$format" "$out/awk.$format" awk -f "bench/flip-$format.awk" "$input" >>"$out/$format.awk"
  done
  # Both conversions must agree byte for byte, or the comparison means nothing.
  if ! cmp -s "$out/flipped.$format" "$out/awk.$format"; then
    echo "contourflip and awk disagree on $input" >&2
    exit 1
  fi
done

# Peak memory: 1x against 4x.
for format in nef chc; do
  for size in 1x 4x; do
    measure /dev/null "$out/flipped-$size.$format" "$tool" "$data/${format}${size}.$format" "$out/flipped-$size.$format" \
      | awk '{ print $2 }' >"$out/$format.$size.mem"
  done
done
rm -f "$out"/flipped-4x.*

value() { awk '{ print $1 }' "$1" | median; }
printf '\nmachine: %s cores, %s\n' "$(nproc)" \
  "$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')"
printf 'load:   %s (1, 5, 15 min averages at the end)\n' "$(uptime | sed 's/.*load average: //')"
printf 'runs:   %s each, interleaved; medians in seconds\n\n' "$runs"
printf '%-5s %12s %10s %10s %10s\n' format "size MB" "wc -w" contourflip awk
for format in nef chc; do
  printf '%-5s %12.1f %10.3f %10.3f %10.3f\n' "$format" \
    "$(stat -c %s "$data/${format}1x.$format" | awk '{ print $1 / 1e6 }')" \
    "$(value "$out/$format.wc")" "$(value "$out/$format.cf")" "$(value "$out/$format.awk")"
done

echo
printf '%-42s %8s %8s\n' goal value target
check() {  # label value comparison target
  awk -v l="$1" -v v="$2" -v c="$3" -v t="$4" 'BEGIN {
    ok = (c == "<=") ? v <= t : v >= t
    printf "%-42s %8.2f %5s %-4s %s\n", l, v, c, t, ok ? "met" : "MISSED" }'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { print a / b }'; }
for format in nef chc; do
  wc_s=$(value "$out/$format.wc"); cf_s=$(value "$out/$format.cf"); awk_s=$(value "$out/$format.awk")
  if [ "$format" = nef ]; then wc_goal=2.5; awk_goal=3; else wc_goal=1.5; awk_goal=10; fi
  check "$format: contourflip time / wc -w time" "$(ratio "$cf_s" "$wc_s")" "<=" "$wc_goal"
  check "$format: awk time / contourflip time" "$(ratio "$awk_s" "$cf_s")" ">=" "$awk_goal"
done
for format in nef chc; do
  one=$(cat "$out/$format.1x.mem"); four=$(cat "$out/$format.4x.mem")
  printf '%-42s %5.1f MB (1x: %.1f MB, %s MB input)\n' "$format: peak memory, 4x file" \
    "$(ratio "$four" 1024)" "$(ratio "$one" 1024)" \
    "$(stat -c %s "$data/${format}4x.$format" | awk '{ printf "%.0f", $1 / 1e6 }')"
done

if [ "$micro" = 1 ]; then
  echo
  "$build/bench/microbench"
fi
