#!/usr/bin/env bash
# Configures and builds the project into build/ (or $VX_BUILD_DIR). Arguments are CMake
# options (-DNAME=VALUE); on a folder configured before they are applied to it again.
# VX_BUILD_TARGET builds one target (such as "rehearsal") instead of all; VX_BUILD_JOBS sets the
# number of parallel jobs (all cores by default).
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${VX_BUILD_DIR:-build}
if [ ! -f "$build_dir/build.ninja" ]; then
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
elif [ $# -gt 0 ]; then
  cmake -S . -B "$build_dir" "$@" >/dev/null
fi
cmake --build "$build_dir" --parallel "${VX_BUILD_JOBS:-$(nproc)}" \
  ${VX_BUILD_TARGET:+--target "$VX_BUILD_TARGET"}
