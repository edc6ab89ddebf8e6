#!/usr/bin/env bash
# Installs what is missing, builds the tests with AddressSanitizer and
# UndefinedBehaviorSanitizer into build-sanitize/ (or $VX_TEST_BUILD_DIR), and runs every test
# with ctest, then the fuzz targets for a short while. A memory error or undefined behaviour
# stops the program that met it, so its test fails.
set -euo pipefail
cd "$(dirname "$0")/.."
# A concatenation kept unevaluated in an `auto` reads freed memory in some builds only.
scripts/check-string-builders.sh
scripts/deps.sh
build_dir=${VX_TEST_BUILD_DIR:-build-sanitize}
source scripts/test-options.sh
VX_BUILD_DIR=$build_dir scripts/build.sh "${test_cmake_options[@]}"
export QT_QPA_PLATFORM=offscreen
# VX_TEST_LOAD=N runs the tests and fuzz targets with N busy loops per core at the lowest
# priority beside them (scripts/with-load.sh), as on a loaded CI machine.
under_load=(scripts/with-load.sh "${VX_TEST_LOAD:-0}")
# The fuzz targets build at the lowest priority while the tests run: most cases wait on
# loopback peers and timers, and the compile takes the time they leave.
fuzz_build=
if [ -x scripts/fuzz.sh ]; then
  VX_FUZZ_BUILD_ONLY=1 nice -n 19 scripts/fuzz.sh >"$build_dir/fuzz-build.log" 2>&1 &
  fuzz_build=$!
fi
# Twice as many shards as cores: most cases wait on loopback peers and timers, not the CPU.
test_status=0
"${under_load[@]}" ctest --test-dir "$build_dir" --output-on-failure \
  --parallel "$((2 * $(nproc)))" --timeout 600 || test_status=$?
if [ -n "$fuzz_build" ]; then
  if ! wait "$fuzz_build"; then
    tail -n 40 "$build_dir/fuzz-build.log" >&2
    echo "the fuzz targets did not build (see $build_dir/fuzz-build.log)" >&2
    exit 1
  fi
fi
if [ "$test_status" -ne 0 ]; then
  exit "$test_status"
fi
if [ -x scripts/fuzz.sh ]; then
  "${under_load[@]}" scripts/fuzz.sh
fi
