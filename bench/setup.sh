# Sourced by bench/draw.sh and bench/align.sh, from the top of the source
# tree, with out set to the script's results folder: builds contourflip,
# generate_data and measure in build-bench/build (configured here), or in
# BUILD, an existing tree configured with -DCONTOURFLIP_BUILD_BENCHMARKS=ON;
# sets work, build, data, tool and measure; empties out.
work="$PWD/build-bench"
build="${BUILD:-$work/build}"
data="$work/data"

if [ -z "${BUILD:-}" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCONTOURFLIP_BUILD_GUI=OFF \
    -DCONTOURFLIP_BUILD_TESTS=OFF -DCONTOURFLIP_BUILD_BENCHMARKS=ON >/dev/null
fi
cmake --build "$build" --target contourflip generate_data measure -j2 >/dev/null
tool="$build/contourflip/contourflip"
measure="$build/bench/measure"
rm -rf "$out"
mkdir -p "$data" "$out"

median() {  # file column: 1 wall, 2 CPU, 3 peak KiB
  awk -v c="$2" '{ print $c }' "$1" | sort -g |
    awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
