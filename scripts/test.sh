#!/usr/bin/env bash
# Installs what is missing, builds the given preset (default: default) and runs every test headless.
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-default}"

scripts/deps.sh
cmake --preset "$preset"
cmake --build --preset "$preset"
ctest --preset "$preset" -j"$(nproc)"
