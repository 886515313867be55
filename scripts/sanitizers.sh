#!/usr/bin/env bash
# Builds everything with clang's address and undefined-behaviour sanitizers in
# build-asan and runs the whole test suite there; any finding fails the run.
# CONTOURFLIP_SANITIZE_GUI=ON|OFF chooses whether the windowed programs and
# their tests are part of it (default: when their sources are present).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh clang

gui=${CONTOURFLIP_SANITIZE_GUI:-auto}
if [ "$gui" = auto ]; then
  if [ -f platform/CMakeLists.txt ]; then gui=ON; else gui=OFF; fi
fi

flags="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
# -O1 and line tables only: the reports name every line, and the build
# takes a good part less time than with full debugging information.
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG" \
  -DCMAKE_CXX_COMPILER=clang++-14 \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" -DCMAKE_SHARED_LINKER_FLAGS="$flags" \
  -DCONTOURFLIP_BUILD_GUI="$gui" -DCONTOURFLIP_BUILD_TESTS=ON -DCONTOURFLIP_STATIC_TOOL=OFF
cmake --build build-asan -j2

# Qt and the font libraries keep plugins and caches until the process ends;
# those are not leaks of ours.
cat > build-asan/lsan.supp <<'SUPPRESSIONS'
leak:libQt6
leak:libfontconfig
leak:libglib-2.0
leak:libdbus-1
SUPPRESSIONS

export ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS="suppressions=$PWD/build-asan/lsan.supp"
QT_QPA_PLATFORM=offscreen ctest --test-dir build-asan --output-on-failure -j2
