#!/usr/bin/env bash
# Installs what is missing, builds, and starts Quintora.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh
exec "${QUINTORA_BUILD_DIR:-build}/bin/quintora" "$@"
