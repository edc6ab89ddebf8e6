#!/usr/bin/env bash
# Times what scripts/test.sh does, phase by phase, on a clean clone of the current commit
# pinned to two cores: configure, build (the sanitizer build of scripts/test-options.sh),
# tests and fuzz (build and short runs).
#
#   scripts/measure-build.sh            # no compiler cache (what a fresh CI machine sees)
#   scripts/measure-build.sh --warm     # with the compiler cache: a clean clone fills it, then
#                                       # a fresh clone at the same path is measured, as a CI
#                                       # workspace that keeps its cache between runs sees it
#   scripts/measure-build.sh --warm --dir DIR
#                                       # keeps clone and cache in DIR; a later run with the
#                                       # same DIR measures against the cache an earlier commit
#                                       # left there, without filling it again
# Options: --cores LIST (default 0,1, as taskset takes it), --keep (leave the clone),
#          --no-fuzz (skip the fuzz phase).
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)

cores=0,1
warm=0
keep=0
fuzz=1
dir=
while [ $# -gt 0 ]; do
  case "$1" in
    --warm) warm=1 ;;
    --cores) cores=$2; shift ;;
    --keep) keep=1 ;;
    --dir) dir=$2; shift ;;
    --no-fuzz) fuzz=0 ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
  esac
  shift
done

scripts/deps.sh
ncores=$(awk -F, '{ n = 0; for (i = 1; i <= NF; i++) { if ($i ~ /-/) { split($i, r, "-"); n += r[2] - r[1] + 1 } else n++ } print n }' <<<"$cores")

if [ -n "$dir" ]; then
  mkdir -p "$dir"
  work=$(cd "$dir" && pwd)
  keep=1
else
  work=$(mktemp -d /tmp/vx-measure.XXXXXX)
fi
if [ "$keep" -eq 0 ]; then
  trap 'rm -rf "$work"' EXIT
fi


# phase <name> <command...>: runs the command pinned to the cores and records its wall
# and CPU time (user + system, children included) in $work/<label>-<name>.time.
phase() {
  local name=$1
  shift
  /usr/bin/time -f '%e %U %S' -o "$work/$label-$name.time" taskset -c "$cores" "$@"
}
report() {
  local name=$1 extra=${2:-}
  # The last line holds the figures (time writes a failed command's status above them).
  awk -v n="$name" -v x="$extra" 'END { w = $1; c = $2 + $3;
    printf "%-10s %dm%02ds wall, %dm%02ds CPU%s\n", n, w / 60, w % 60, c / 60, c % 60, x }' \
    "$work/$label-$name.time"
}

run_once() {
  label=$1
  local clone=$2
  rm -f "$work/$label"-*
  rm -rf "$clone"
  git clone -q "$top" "$clone"
  cd "$clone"
  export QT_QPA_PLATFORM=offscreen
  source scripts/test-options.sh
  phase configure cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    "${test_cmake_options[@]}" >/dev/null
  phase build cmake --build build --parallel "$ncores" >"$work/$label-build.log" 2>&1 ||
    { tail -n 40 "$work/$label-build.log" >&2; exit 1; }
  local test_status=0 fuzz_build=
  if [ "$fuzz" -eq 1 ]; then
    # As scripts/test.sh does: the fuzz targets build at the lowest priority beside the tests
    # (its CPU time is counted in the total; its wall time lies within the tests' and, for what
    # outlasts them, the fuzz phase's).
    VX_FUZZ_BUILD_ONLY=1 VX_FUZZ_JOBS=$ncores /usr/bin/time -f '%e %U %S' \
      -o "$work/$label-fuzz-build.beside" taskset -c "$cores" nice -n 19 scripts/fuzz.sh \
      >"$work/$label-fuzz-build.log" 2>&1 &
    fuzz_build=$!
  fi
  phase tests ctest --test-dir build --output-on-failure --parallel "$((2 * ncores))" \
    --timeout 600 >"$work/$label-test.log" 2>&1 || test_status=$?
  if [ "$fuzz" -eq 1 ]; then
    VX_FUZZ_JOBS=$ncores phase fuzz bash -c \
      'while kill -0 "$1" 2>/dev/null; do sleep 0.2; done; exec scripts/fuzz.sh' _ "$fuzz_build" \
      >"$work/$label-fuzz.log" 2>&1 || echo "fuzz phase failed (see $work/$label-fuzz.log)" >&2
    wait "$fuzz_build" || echo "fuzz build failed (see $work/$label-fuzz-build.log)" >&2
  fi
  echo "== $label, cores $cores"
  report configure
  report build
  report tests "$([ "$test_status" -ne 0 ] && echo '  (some tests failed)')"
  if [ "$fuzz" -eq 1 ]; then
    report fuzz
    awk '{ printf "  fuzz build, beside the tests: %dm%02ds wall, %dm%02ds CPU\n",
      $1 / 60, $1 % 60, ($2 + $3) / 60, ($2 + $3) % 60 }' "$work/$label-fuzz-build.beside"
  fi
  { cat "$work/$label"-*.time; [ -f "$work/$label-fuzz-build.beside" ] &&
      awk '{ print 0, $2, $3 }' "$work/$label-fuzz-build.beside"; } | awk '{ w += $1; c += $2 + $3 }
    END { printf "total      %dm%02ds wall, %dm%02ds CPU\n", w / 60, w % 60, c / 60, c % 60 }'
  grep -E 'tests passed|tests failed' "$work/$label-test.log" || true
  # What failed, with the failing cases' output, before the clone and its logs go.
  if [ "$test_status" -ne 0 ]; then
    sed -n '/The following tests FAILED/,$p' "$work/$label-test.log"
    grep -E -B2 -A30 '^\[  FAILED  \]|Failure$|ERROR: AddressSanitizer|runtime error:' \
      "$work/$label-test.log" | head -n 400
  fi
  [ "$fuzz" -eq 1 ] && grep -E '^== ' "$work/$label-fuzz.log" || true
  cd "$top"
}

if [ "$warm" -eq 0 ]; then
  export CCACHE_DISABLE=1
  run_once cold "$work/clone"
else
  export CCACHE_DIR=${CCACHE_DIR:-$work/ccache}
  # The unity units name their sources by absolute path, so only a clone at the same path
  # hits the cache; both runs use one path, as a CI workspace does.
  if [ -n "$(ls -A "$CCACHE_DIR" 2>/dev/null)" ]; then
    echo "== the cache in $CCACHE_DIR holds an earlier run; not filling it again"
  else
    run_once fill "$work/clone" >/dev/null
  fi
  CCACHE_DIR=$CCACHE_DIR ccache -z >/dev/null
  run_once warm "$work/clone"
  echo "compiler cache: $(CCACHE_DIR=$CCACHE_DIR ccache --print-stats | awk -F'\t' '
    $1 == "direct_cache_hit" || $1 == "preprocessed_cache_hit" { h += $2 }
    $1 == "cache_miss" { m += $2 } END { printf "%d hits, %d misses", h, m }')"
fi
