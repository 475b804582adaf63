#!/usr/bin/env bash
# Configures and builds into ./build (or $QUINTORA_BUILD_DIR). Arguments go to
# the configuration. $QUINTORA_BUILD_TARGET builds only those targets (names
# apart by spaces: run.sh builds the program, with its online-play module and
# its data files, and the local results site this way); without it
# everything is built, tests and benchmarks included.
#
# The build folder is configured when it has not been yet, or when arguments
# are given; otherwise Ninja runs CMake again by itself when a CMakeLists.txt
# (or anything else the configuration read) has changed.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${QUINTORA_BUILD_DIR:-build}"
if [ $# -gt 0 ] || [ ! -f "$BUILD_DIR/CMakeCache.txt" ] || [ ! -f "$BUILD_DIR/build.ninja" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
fi
read -r -a targets <<< "${QUINTORA_BUILD_TARGET:-}"
if [ ${#targets[@]} -gt 0 ]; then
  cmake --build "$BUILD_DIR" -j "$(nproc)" --target "${targets[@]}"
else
  cmake --build "$BUILD_DIR" -j "$(nproc)"
fi
