#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz/ (or $VX_FUZZ_BUILD_DIR) and runs
# each for a short bounded time ($VX_FUZZ_SECONDS, default 20) from its seed corpus in
# fuzz/corpus/<name without _fuzzer>/, up to $VX_FUZZ_JOBS of them side by side (default:
# the number of cores). New inputs go to a scratch folder, so the committed seeds stay as
# they are; crashing inputs are kept in <build dir>/fuzz-artifacts/.
# Arguments name fuzzers to run (e.g. controller_reply_fuzzer); none runs every one.
# VX_FUZZ_BUILD_ONLY=1 builds the targets and runs none (scripts/test.sh builds them while the
# tests run).
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${VX_FUZZ_BUILD_DIR:-build-fuzz}
seconds=${VX_FUZZ_SECONDS:-20}
jobs=${VX_FUZZ_JOBS:-$(nproc)}

if [ ! -f "$build_dir/build.ninja" ]; then
  # -O1, as libFuzzer's own examples build: it compiles faster than the default -O2.
  CC=clang CXX=clang++ cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g -DNDEBUG" \
    -DVX_FUZZ=ON -DVX_UNITY_BATCH=32 -DVX_BUILD_TESTS=OFF -DVX_BUILD_BENCH=OFF
fi
cmake --build "$build_dir" --parallel "$jobs" --target vx_fuzzers
if [ "${VX_FUZZ_BUILD_ONLY:-0}" = 1 ]; then
  exit 0
fi

artifacts="$build_dir/fuzz-artifacts"
mkdir -p "$artifacts"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

run_one() {
  local fuzzer=$1 name seeds
  name=$(basename "$fuzzer")
  seeds="fuzz/corpus/${name%_fuzzer}"
  mkdir -p "$scratch/$name" "$seeds"
  local dict_args=()
  if [ -f "fuzz/${name%_fuzzer}.dict" ]; then
    dict_args=(-dict="fuzz/${name%_fuzzer}.dict")
  fi
  if QT_QPA_PLATFORM=offscreen "$fuzzer" -max_total_time="$seconds" -timeout=10 \
      -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$artifacts/$name-" \
      "${dict_args[@]}" "$scratch/$name" "$seeds" >"$scratch/$name.log" 2>&1; then
    touch "$scratch/$name.passed"
  fi
}

fuzzers=()
for fuzzer in "$build_dir"/fuzz/*_fuzzer; do
  [ -x "$fuzzer" ] || continue
  if [ $# -gt 0 ] && [[ " $* " != *" $(basename "$fuzzer") "* ]]; then
    continue
  fi
  fuzzers+=("$fuzzer")
done

running=0
for fuzzer in "${fuzzers[@]}"; do
  run_one "$fuzzer" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done
wait || true

status=0
for fuzzer in "${fuzzers[@]}"; do
  name=$(basename "$fuzzer")
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$scratch/$name.log" | grep -o '[0-9]*$' || true)
  if [ -f "$scratch/$name.passed" ]; then
    echo "== $name: ${seconds}s, ${runs:-?} runs, no failure"
  else
    echo "== $name found a failing input (see $artifacts):" >&2
    tail -n 40 "$scratch/$name.log" >&2
    status=1
  fi
done
exit $status
