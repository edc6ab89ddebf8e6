#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz/ (or $VX_FUZZ_BUILD_DIR) and runs
# each for a short bounded time ($VX_FUZZ_SECONDS, default 20) from its seed corpus in
# fuzz/corpus/<name without _fuzzer>/. New inputs go to a scratch folder, so the committed
# seeds stay as they are; crashing inputs are kept in <build dir>/fuzz-artifacts/.
# Arguments name fuzzers to run (e.g. controller_reply_fuzzer); none runs every one.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${VX_FUZZ_BUILD_DIR:-build-fuzz}
seconds=${VX_FUZZ_SECONDS:-20}

if [ ! -f "$build_dir/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVX_FUZZ=ON -DVX_BUILD_TESTS=OFF -DVX_BUILD_BENCH=OFF
fi
cmake --build "$build_dir" --parallel "$(nproc)" --target vx_fuzzers

artifacts="$build_dir/fuzz-artifacts"
mkdir -p "$artifacts"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

status=0
for fuzzer in "$build_dir"/fuzz/*_fuzzer; do
  [ -x "$fuzzer" ] || continue
  name=$(basename "$fuzzer")
  if [ $# -gt 0 ] && [[ " $* " != *" $name "* ]]; then
    continue
  fi
  seeds="fuzz/corpus/${name%_fuzzer}"
  mkdir -p "$scratch/$name"
  echo "== $name (${seconds}s)"
  dict_args=()
  if [ -f "fuzz/${name%_fuzzer}.dict" ]; then
    dict_args=(-dict="fuzz/${name%_fuzzer}.dict")
  fi
  if ! QT_QPA_PLATFORM=offscreen "$fuzzer" -max_total_time="$seconds" -timeout=10 \
      -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$artifacts/$name-" \
      "${dict_args[@]}" "$scratch/$name" "$seeds"; then
    echo "$name found a failing input (see $artifacts)" >&2
    status=1
  fi
done
exit $status
