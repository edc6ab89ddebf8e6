#!/usr/bin/env bash
# Installs what is missing, builds, and starts the console against the bundled wall
# controller emulator on loopback, with a fresh data root under build/run-data.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh
build_dir=${VX_BUILD_DIR:-build}
console="$build_dir/app/videowall-console"
if [ ! -x "$console" ]; then
  echo "The console executable is not built yet." >&2
  exit 1
fi
exec "$console" "$@"
