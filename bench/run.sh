#!/usr/bin/env bash
# Speed and memory of contourflip on generated data, each figure against a
# floor or yardstick measured on the same machine in the same run:
#
#   - the copy floor: `dd bs=256K` of the same file, by CPU time, on data like
#     real files (normalised nef descriptors with zeros, closed chains) and on
#     the earlier data (no zeros, open walks), where contourflip is held to the
#     ratio of the build this speed work started from (BEFORE); beside it, for
#     comparison, `dd conv=fsync`, a copy flushed to the disk as contourflip
#     flushes its output (the flush writes the file out in the process's own
#     time, where dd alone leaves it to the kernel's threads);
#   - `cp -r` of a folder of 5,000 small nef files into an empty folder,
#     followed by `sync -f` so that the copies are on the disk as
#     contourflip's outputs are, by wall time, against `--output-dir` on one
#     worker, on two, and on the default (one per core);
#   - `wc -w` and a plain awk script doing the same conversion, by wall time;
#   - the peak memory of 50,000 files named on one command line (hard links
#     to the 5,000 files, ten each).
#
# Builds its own Release tree in build-bench/build, contourflip before the
# fast paths (REFERENCE) in build-bench/reference and before this round of
# speed work (BEFORE) in build-bench/before, to check that the outputs are
# unchanged and to time the latter. Generates the inputs once, runs the
# commands RUNS times each, interleaved, and prints medians, every figure
# against its goal (met or MISSED), the outputs' checks, and the load average
# of the machine around each part.
#
#   bench/run.sh            the benchmark (about five minutes on a loaded machine)
#   bench/run.sh --micro    the same, then the micro-benchmarks
#   RUNS=11 bench/run.sh    more runs per command (default 7; awk: AWK_RUNS, default 3)
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
work="$root/build-bench"
build="$work/build"
data="$work/data"
out="$work/out"
runs="${RUNS:-7}"
awk_runs="${AWK_RUNS:-3}"
reference="${REFERENCE:-77d88fb}"
before="${BEFORE:-3e60d70}"
micro=0
[ "${1:-}" = "--micro" ] && micro=1

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCONTOURFLIP_BUILD_GUI=OFF \
  -DCONTOURFLIP_BUILD_TESTS=OFF -DCONTOURFLIP_BUILD_BENCHMARKS=ON >/dev/null
cmake --build "$build" --target contourflip generate_data measure file_floor microbench -j2 >/dev/null
tool="$build/contourflip/contourflip"
measure="$build/bench/measure"
rm -rf "$out"
mkdir -p "$data" "$out"

# Earlier builds of contourflip, each built once from its commit: REFERENCE
# for the check of the outputs, BEFORE for that and for its times.
build_commit() {  # commit folder: prints the tool's path, or nothing when the commit is not here
  local commit folder=$2
  commit=$(git rev-parse --verify --quiet "$1^{commit}" 2>/dev/null || true)
  if [ -z "$commit" ]; then
    echo "$1 is not in this repository: no outputs are checked against it" >&2
    return
  fi
  if [ "$(cat "$folder/commit" 2>/dev/null)" != "$commit" ]; then
    echo "building contourflip of $1 ..." >&2
    rm -rf "$folder"
    mkdir -p "$folder/src"
    git archive "$commit" | tar -x -C "$folder/src"
    cmake -S "$folder/src" -B "$folder/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCONTOURFLIP_BUILD_GUI=OFF \
      -DCONTOURFLIP_BUILD_TESTS=OFF >/dev/null
    cmake --build "$folder/build" --target contourflip -j2 >/dev/null
    echo "$commit" >"$folder/commit"
  fi
  echo "$folder/build/contourflip/contourflip"
}
ref_tool=$(build_commit "$reference" "$work/reference")
before_tool=$(build_commit "$before" "$work/before")

# Inputs, generated once: 1x for time, on data like real files and on the
# earlier data, 4x for memory, and a folder of files.
generate() {  # kind count path
  if [ ! -e "$data/$3" ] || [ "$(cat "$data/$3.records" 2>/dev/null)" != "$2" ]; then
    echo "generating $3 ..."
    rm -rf "${data:?}/$3"
    [ "$1" = nef-files ] && mkdir -p "$data/$3"
    "$build/bench/generate_data" "$1" "$2" "$data/$3"
    echo "$2" >"$data/$3.records"
  fi
}
generate nef 50000 nef1x.nef
generate chc 13500 chc1x.chc
generate nef-old 50000 old-nef1x.nef
generate chc-old 20000 old-chc1x.chc
generate nef 200000 nef4x.nef
generate chc 54000 chc4x.chc
generate nef-files 5000 files
files=("$data"/files/*.nef)
if [ "$(find "$data/fifty" -name '*.nef' 2>/dev/null | wc -l)" != $((10 * ${#files[@]})) ]; then
  rm -rf "$data/fifty"
  mkdir -p "$data/fifty"
  for ((k = 0; k < 10; k++)); do
    for file in "${files[@]}"; do
      name=${file##*/}
      ln "$file" "$data/fifty/${name%.nef}_$k.nef"
    done
  done
fi

# One locale for every command: C.UTF-8, where wc -w is fastest (faster than
# in C with coreutils 9), so that floor is the strictest; awk writes a decimal
# point in it.
export LC_ALL=C.UTF-8

load() { cut -d' ' -f1 /proc/loadavg; }
# The median of a column of a results file: 1 wall, 2 CPU, 3 peak KiB.
median() {  # file column
  awk -v c="$2" '{ print $c }' "$1" | sort -g |
    awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
largest() { awk -v c="$2" '$c > m { m = $c } END { print m }' "$1"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { print a / b }'; }
failed_runs() { awk '$4 != 0' "$@" | wc -l; }

# ---- Single files: each output file is removed before its run, since ext4
# makes the closing of a file that was emptied and written anew wait for its
# data to reach the disk. "old" is the earlier data.
singles=(nef chc old-nef old-chc)
load_single_before=$(load)
for ((i = 1; i <= runs; i++)); do
  for single in "${singles[@]}"; do
    input="$data/${single}1x.${single#old-}"
    rm -f "$out/dd.out"
    "$measure" "$out/$single.dd" dd if="$input" of="$out/dd.out" bs=256K status=none
    rm -f "$out/dd.out"
    "$measure" "$out/$single.ddsync" dd if="$input" of="$out/dd.out" bs=256K status=none conv=fsync
    rm -f "$out/cf.$single"
    "$measure" "$out/$single.cf" "$tool" "$input" "$out/cf.$single"
    if [ -n "$before_tool" ]; then
      rm -f "$out/before.$single"
      "$measure" "$out/$single.before" "$before_tool" "$input" "$out/before.$single"
    fi
    "$measure" "$out/$single.wc" wc -w "$input" >/dev/null
  done
done
for format in nef chc; do
  for ((i = 1; i <= awk_runs; i++)); do
    "$measure" "$out/$format.awk" awk -f "bench/flip-$format.awk" "$data/${format}1x.$format" >"$out/awk.$format"
  done
done
# Time and peak memory on the 4x files, against the 1x runs above.
for format in nef chc; do
  for ((i = 1; i <= 3; i++)); do
    rm -f "$out/mem.$format"
    "$measure" "$out/$format.4x" "$tool" "$data/${format}4x.$format" "$out/mem.$format"
  done
done
rm -f "$out"/mem.* "$out"/dd.out
load_single_after=$(load)

# ---- Many files, into an empty folder each time, with the dirty pages of
# the run before written out first.
load_many_before=$(load)
many_run() {  # name command...
  local name=$1
  shift
  rm -rf "${out:?}/$name"
  mkdir -p "$out/$name"
  sync
  "$measure" "$out/many.$name" "$@" 2>"$out/$name.err"
}
for ((i = 1; i <= runs; i++)); do
  many_run cp sh -c 'cp -r "$1" "$2" && sync -f "$2"' copy "$data/files" "$out/cp/"
  many_run cf "$tool" --output-dir "$out/cf" "${files[@]}"
  many_run j1 "$tool" -j 1 --output-dir "$out/j1" "${files[@]}"
  many_run j2 "$tool" -j 2 --output-dir "$out/j2" "${files[@]}"
  many_run floor1 "$build/bench/file_floor" "$data/files" "$out/floor1" 1
  many_run floor2 "$build/bench/file_floor" "$data/files" "$out/floor2" 2
done
# 50,000 files on one command line: the names are passed from inside the
# folder, as a user's shell would pass them.
for ((i = 1; i <= 3; i++)); do
  rm -rf "${out:?}/fifty"
  mkdir -p "$out/fifty"
  sync
  (cd "$data/fifty" && "$measure" "$out/many.fifty" "$tool" --output-dir "$out/fifty" *.nef 2>"$out/fifty.err")
done
rm -rf "${out:?}/fifty"
load_many_after=$(load)

# ---- The outputs
checks=()
check_output() {  # label ok
  checks+=("$(printf '%-52s %s' "$1" "$([ "$2" = yes ] && echo "identical   met" || echo "DIFFERENT   MISSED")")")
}
same() { cmp -s "$1" "$2" && echo yes || echo no; }
for format in nef chc; do
  check_output "output: $format, contourflip and awk" "$(same "$out/cf.$format" "$out/awk.$format")"
done
if [ -n "$before_tool" ]; then
  for single in "${singles[@]}"; do
    check_output "output: $single, contourflip and $before's" "$(same "$out/cf.$single" "$out/before.$single")"
  done
fi
many_same=yes
for name in j1 j2; do
  diff -r -q "$out/cf" "$out/$name" >/dev/null || many_same=no
done
check_output "output: many files, default, -j 1 and -j 2 alike" "$many_same"
if [ -n "$ref_tool" ]; then
  for single in "${singles[@]}"; do
    "$ref_tool" "$data/${single}1x.${single#old-}" "$out/ref.$single"
    check_output "output: $single, contourflip and $reference's" "$(same "$out/cf.$single" "$out/ref.$single")"
  done
  mkdir -p "$out/ref-files"
  "$ref_tool" --output-dir "$out/ref-files" "${files[@]}" 2>/dev/null
  check_output "output: many files, contourflip and $reference's" \
    "$(diff -r -q "$out/cf" "$out/ref-files" >/dev/null && echo yes || echo no)"
fi
bad_runs=$(failed_runs "$out"/*.cf "$out"/*.4x "$out"/many.*)
fifty_done=$(grep -c "50000 of 50000 files converted, 0 failed" "$out/fifty.err" || true)
check_output "output: 50,000 files, all converted" "$([ "$fifty_done" = 1 ] && echo yes || echo no)"

# ---- The figures
printf '\nmachine: %s cores, %s\n' "$(nproc)" \
  "$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')"
printf 'load:    single files %s -> %s, many files %s -> %s (1-minute averages before and after)\n' \
  "$load_single_before" "$load_single_after" "$load_many_before" "$load_many_after"
printf 'runs:    %s each, interleaved (awk %s); medians\n\n' "$runs" "$awk_runs"

printf '%-8s %8s %12s %12s %12s %12s %12s %12s %12s\n' data "MB" "dd CPU s" "fsync CPU s" "cf CPU s" "before CPU" \
  "cf wall s" "wc -w wall" "awk wall"
for single in "${singles[@]}"; do
  printf '%-8s %8.1f %12.4f %12.4f %12.4f %12s %12.4f %12.4f %12s\n' "$single" \
    "$(stat -c %s "$data/${single}1x.${single#old-}" | awk '{ print $1 / 1e6 }')" \
    "$(median "$out/$single.dd" 2)" "$(median "$out/$single.ddsync" 2)" "$(median "$out/$single.cf" 2)" \
    "$([ -n "$before_tool" ] && printf '%.4f' "$(median "$out/$single.before" 2)" || echo -)" \
    "$(median "$out/$single.cf" 1)" "$(median "$out/$single.wc" 1)" \
    "$([ -e "$out/$single.awk" ] && printf '%.4f' "$(median "$out/$single.awk" 1)" || echo -)"
done
printf '\n%-6s %14s %14s %10s %10s\n' format "1x CPU s" "4x CPU s" "4x / 1x" "peak MB"
for format in nef chc; do
  one=$(median "$out/$format.cf" 2)
  four=$(median "$out/$format.4x" 2)
  printf '%-6s %14.4f %14.4f %10.2f %10.1f\n' "$format" "$one" "$four" "$(ratio "$four" "$one")" \
    "$(largest "$out/$format.4x" 3 | awk '{ print $1 / 1024 }')"
done
printf '\nmany files: %s nef files, %.1f MB\n' "${#files[@]}" "$(du -sb "$data/files" | awk '{ print $1 / 1e6 }')"
printf '%-34s %10s %10s\n' command "wall s" "CPU s"
for name in cp cf j1 j2 floor1 floor2; do
  case $name in
  cp) label="cp -r, sync -f" ;;
  cf) label="contourflip --output-dir ($(nproc) cores)" ;;
  j1) label="contourflip -j 1 --output-dir" ;;
  j2) label="contourflip -j 2 --output-dir" ;;
  floor1) label="its system calls alone, 1 thread" ;;
  floor2) label="its system calls alone, 2 threads" ;;
  esac
  printf '%-34s %10.4f %10.4f\n' "$label" "$(median "$out/many.$name" 1)" "$(median "$out/many.$name" 2)"
done

echo
printf '%-52s %8s %7s\n' figure value goal
figure() {  # label value comparison target unit
  awk -v l="$1" -v v="$2" -v c="$3" -v t="$4" -v u="${5:-}" 'BEGIN {
    ok = (c == "<=") ? v <= t : v >= t
    printf "%-52s %8.2f %3s %-4s%s %s\n", l, v, c, t, u, ok ? "met" : "MISSED" }'
}
cpu_ratio() { ratio "$(median "$out/$1.$2" 2)" "$(median "$out/$1.dd" 2)"; }
figure "nef: CPU contourflip / CPU dd copy" "$(cpu_ratio nef cf)" "<=" 1.6
figure "chc: CPU contourflip / CPU dd copy" "$(cpu_ratio chc cf)" "<=" 1.5
for format in nef chc; do
  printf '%-52s %8.2f   (for comparison)\n' "$format: CPU contourflip / CPU dd conv=fsync" \
    "$(ratio "$(median "$out/$format.cf" 2)" "$(median "$out/$format.ddsync" 2)")"
done
for single in old-nef old-chc; do
  if [ -n "$before_tool" ]; then
    # No worse than before, on the same data in the same run.
    figure "$single: the same ratio ($before's: $(printf '%.2f' "$(cpu_ratio "$single" before)"))" \
      "$(cpu_ratio "$single" cf)" "<=" "$(printf '%.2f' "$(cpu_ratio "$single" before)")"
  else
    printf '%-52s %8.2f\n' "$single: the same ratio" "$(cpu_ratio "$single" cf)"
  fi
done
if [ -n "$before_tool" ]; then
  for single in nef chc; do
    printf '%-52s %8.2f   (for comparison)\n' "$single: the same ratio, $before's build" "$(cpu_ratio "$single" before)"
  done
fi
figure "many files: wall contourflip / wall cp -r, sync -f" "$(ratio "$(median "$out/many.cf" 1)" "$(median "$out/many.cp" 1)")" "<=" 1.5
# Two workers go as far as the folder's own system calls go on two threads,
# less 0.1: the disk and the file system set the speed-up, not the cores.
floor_speedup=$(ratio "$(median "$out/many.floor1" 1)" "$(median "$out/many.floor2" 1)")
printf '%-52s %8.2f\n' "many files: their system calls on 2 threads over 1" "$floor_speedup"
figure "many files on 2 cores: speed-up over one worker" \
  "$(ratio "$(median "$out/many.j1" 1)" "$(median "$out/many.j2" 1)")" ">=" \
  "$(awk -v f="$floor_speedup" 'BEGIN { printf "%.2f", f - 0.1 }')"
for format in nef chc; do
  figure "$format: peak memory, 4x file (1x: $(largest "$out/$format.cf" 3 | awk '{ printf "%.1f", $1 / 1024 }') MB)" \
    "$(ratio "$(largest "$out/$format.4x" 3)" 1024)" "<=" 16 " MB"
done
figure "many files: peak memory, largest of all runs" \
  "$(ratio "$(cat "$out"/many.cf "$out"/many.j1 "$out"/many.j2 | largest - 3)" 1024)" "<=" 16 " MB"
figure "50,000 files on one command line: peak memory" "$(ratio "$(largest "$out/many.fifty" 3)" 1024)" "<=" 16 " MB"
for line in "${checks[@]}"; do echo "$line"; done
[ "$bad_runs" = 0 ] || echo "runs of contourflip that failed: $bad_runs (see $out/*.err)"

echo
echo "the earlier goals, by wall time:"
for format in nef chc; do
  if [ "$format" = nef ]; then wc_goal=2.5; awk_goal=3; else wc_goal=1.5; awk_goal=10; fi
  cf_s=$(median "$out/$format.cf" 1)
  figure "$format: wall contourflip / wall wc -w" "$(ratio "$cf_s" "$(median "$out/$format.wc" 1)")" "<=" "$wc_goal"
  figure "$format: wall awk / wall contourflip" "$(ratio "$(median "$out/$format.awk" 1)" "$cf_s")" ">=" "$awk_goal"
done

if [ "$micro" = 1 ]; then
  echo
  "$build/bench/microbench"
fi
