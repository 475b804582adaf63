#!/usr/bin/env bash
# Installs what is missing, builds the program (with its online-play module
# and its data files) and the local results site, not the tests and
# benchmarks (scripts/test.sh builds those), and starts Quintora.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
QUINTORA_BUILD_TARGET="quintora quintora-results-site" scripts/build.sh
exec "${QUINTORA_BUILD_DIR:-build}/bin/quintora" "$@"
