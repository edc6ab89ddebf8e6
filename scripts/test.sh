#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test with ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh
build_dir=${VX_BUILD_DIR:-build}
export QT_QPA_PLATFORM=offscreen
# Twice as many shards as cores: most cases wait on loopback peers and timers, not the CPU.
ctest --test-dir "$build_dir" --output-on-failure --parallel "$((2 * $(nproc)))" --timeout 600
if [ -x scripts/fuzz.sh ]; then
  scripts/fuzz.sh
fi
