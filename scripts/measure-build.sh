#!/usr/bin/env bash
# Times what scripts/test.sh does, phase by phase, on a clean clone of the current commit
# pinned to two cores: configure, build, tests and fuzz (build and short runs).
#
#   scripts/measure-build.sh            # no compiler cache (what a fresh CI machine sees)
#   scripts/measure-build.sh --warm     # with the compiler cache, run once to fill it and
#                                       # once more to measure
# Options: --cores LIST (default 0,1, as taskset takes it), --keep (leave the clone),
#          --no-fuzz (skip the fuzz phase).
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)

cores=0,1
warm=0
keep=0
fuzz=1
while [ $# -gt 0 ]; do
  case "$1" in
    --warm) warm=1 ;;
    --cores) cores=$2; shift ;;
    --keep) keep=1 ;;
    --no-fuzz) fuzz=0 ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
  esac
  shift
done

scripts/deps.sh
ncores=$(awk -F, '{ n = 0; for (i = 1; i <= NF; i++) { if ($i ~ /-/) { split($i, r, "-"); n += r[2] - r[1] + 1 } else n++ } print n }' <<<"$cores")

work=$(mktemp -d /tmp/vx-measure.XXXXXX)
if [ "$keep" -eq 0 ]; then
  trap 'rm -rf "$work"' EXIT
fi

now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.0f", b - a }'; }
fmt() { printf '%dm%02ds' $(($1 / 60)) $(($1 % 60)); }

run_once() {
  local label=$1 clone=$2
  rm -rf "$clone"
  git clone -q "$top" "$clone"
  cd "$clone"
  local t0 t1 t2 t3 t4
  export QT_QPA_PLATFORM=offscreen
  t0=$(now)
  taskset -c "$cores" cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  t1=$(now)
  taskset -c "$cores" cmake --build build --parallel "$ncores" >"$work/$label-build.log" 2>&1 ||
    { tail -n 40 "$work/$label-build.log" >&2; exit 1; }
  t2=$(now)
  local test_status=0
  taskset -c "$cores" ctest --test-dir build --parallel "$ncores" --timeout 300 \
    >"$work/$label-test.log" 2>&1 || test_status=$?
  t3=$(now)
  if [ "$fuzz" -eq 1 ]; then
    VX_FUZZ_JOBS=$ncores taskset -c "$cores" scripts/fuzz.sh >"$work/$label-fuzz.log" 2>&1 ||
      echo "fuzz phase failed (see $work/$label-fuzz.log)" >&2
  fi
  t4=$(now)
  local c b t f
  c=$(elapsed "$t0" "$t1"); b=$(elapsed "$t1" "$t2"); t=$(elapsed "$t2" "$t3"); f=$(elapsed "$t3" "$t4")
  echo "== $label, cores $cores"
  echo "configure  $(fmt "$c")"
  echo "build      $(fmt "$b")"
  echo "tests      $(fmt "$t")$([ "$test_status" -ne 0 ] && echo '  (some tests failed)')"
  echo "fuzz       $(fmt "$f")"
  echo "total      $(fmt $((c + b + t + f)))"
  grep -E 'tests passed|tests failed' "$work/$label-test.log" || true
  cd "$top"
}

if [ "$warm" -eq 0 ]; then
  export CCACHE_DISABLE=1
  run_once cold "$work/clone"
else
  export CCACHE_DIR=${CCACHE_DIR:-$work/ccache}
  # A clone at another path hits the same cache entries: paths are made relative to it.
  export CCACHE_BASEDIR=$work
  run_once fill "$work/clone-a" >/dev/null
  run_once warm "$work/clone-b"
fi
