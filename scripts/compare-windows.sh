#!/usr/bin/env bash
# contourflip.exe under Wine against the Linux contourflip, byte for byte:
# every example, every fuzz seed and two generated data sets, each converted,
# normalised (--to ccw) and reported. Outputs, standard output, messages and
# exit codes must all agree.
#   scripts/compare-windows.sh LINUX_BUILD WINDOWS_BUILD
# Run it inside a Wine prefix (scripts/test-windows.sh does), or it makes one.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
linux=$root/$1/contourflip/contourflip
windows=$root/$2/contourflip/contourflip.exe
made_prefix=""
if [ -z "${WINEPREFIX:-}" ]; then
  . scripts/wine-prefix.sh
  made_prefix=1
fi
work=$(mktemp -d)
cleanup() {
  rm -rf "$work"
  if [ -n "$made_prefix" ]; then
    wineserver -k 2>/dev/null || true
    rm -rf "$WINEPREFIX"
  fi
}
trap cleanup EXIT
mkdir -p "$work/in" "$work/linux" "$work/windows"
cp examples/*.nef examples/*.chc "$work/in/"
for seed in fuzz/corpus/reverse_efd/*.nef fuzz/corpus/reverse_chain/*.chc; do
  cp "$seed" "$work/in/seed-$(basename "$seed")"
done
# Generated data sets: many records, every coefficient at full precision.
g++ -O2 -std=c++20 bench/GenerateData.cpp -o "$work/generate_data"
"$work/generate_data" nef 2000 "$work/in/generated.nef"
"$work/generate_data" chc 2000 "$work/in/generated.chc"

cd "$work"
compared=0
differ=0
# run SIDE NAME ARGUMENTS...: standard output, messages and exit code of one
# command of SIDE's contourflip into SIDE/NAME.*
run() {
  local side=$1 name=$2
  shift 2
  local command=("$linux")
  [ "$side" = windows ] && command=("$root/scripts/wine-exec.sh" "$windows")
  local status=0
  "${command[@]}" "$@" >"$side/$name.out" 2>"$side/$name.err" || status=$?
  echo "$status" >"$side/$name.status"
}
for input in in/*; do
  file=$(basename "$input")
  for side in linux windows; do
    run "$side" "$file.convert" "$input" "$side/$file"
    run "$side" "$file.orient" --to ccw "$input" "$side/ccw-$file"
    run "$side" "$file.report" --report "$input"
  done
done
# The messages name each side's own output folder: named alike before comparing.
sed -i 's#windows/#linux/#g' windows/*.err
for left in linux/*; do
  right=windows/${left#linux/}
  compared=$((compared + 1))
  if ! cmp -s "$left" "$right"; then
    echo "differs: ${left#linux/}"
    differ=$((differ + 1))
  fi
done
echo "compare-windows: $compared files compared, $differ differ"
[ "$differ" -eq 0 ]
