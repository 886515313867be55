#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for SECONDS (default
# 60) on a copy of its seed corpus, so that the corpus in the repository
# never grows from a run. Usage: scripts/fuzz.sh [SECONDS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(token_reader reverse_efd reverse_chain fast_paths)

scripts/install-deps.sh clang

cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++-14 \
  -DCONTOURFLIP_BUILD_FUZZERS=ON -DCONTOURFLIP_BUILD_GUI=OFF -DCONTOURFLIP_BUILD_TESTS=OFF
cmake --build build-fuzz --target fuzzers -j2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The targets run side by side, so a CI run costs SECONDS whatever their number.
pids=()
for target in "${targets[@]}"; do
  corpus="$work/$target"
  mkdir -p "$corpus" "$work/findings-$target"
  cp fuzz/corpus/"$target"/* "$corpus"/
  echo "== fuzz_$target for ${seconds}s"
  build-fuzz/fuzz/fuzz_"$target" -max_total_time="$seconds" -print_final_stats=1 \
    -timeout=10 -rss_limit_mb=2048 -max_len=32768 \
    -artifact_prefix="$work/findings-$target/" "$corpus" 2>"$work/$target.log" &
  pids+=($!)
done

status=0
for i in "${!targets[@]}"; do
  target=${targets[$i]}
  if ! wait "${pids[$i]}"; then
    status=1
    tail -n 60 "$work/$target.log"
    mkdir -p build-fuzz/findings
    cp "$work/findings-$target"/* build-fuzz/findings/ 2>/dev/null || true
    echo "fuzz_$target found a fault; the input is in build-fuzz/findings/"
  fi
  echo "== fuzz_$target"
  grep -E '^(#[0-9]+[[:space:]]+DONE|stat::)' "$work/$target.log" || true
  echo "corpus: $(ls "$work/$target" | wc -l) inputs"
done
exit $status
