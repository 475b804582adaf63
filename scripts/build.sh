#!/usr/bin/env bash
# Configures and builds into ./build (or $QUINTORA_BUILD_DIR). Arguments go to
# the configuration. $QUINTORA_BUILD_TARGET builds only that target (run.sh
# builds the program, its online-play module and its data files this way);
# without it everything is built, tests and benchmarks included.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${QUINTORA_BUILD_DIR:-build}"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
if [ -n "${QUINTORA_BUILD_TARGET:-}" ]; then
  cmake --build "$BUILD_DIR" -j "$(nproc)" --target "$QUINTORA_BUILD_TARGET"
else
  cmake --build "$BUILD_DIR" -j "$(nproc)"
fi
