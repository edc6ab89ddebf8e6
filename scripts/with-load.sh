#!/usr/bin/env bash
# Runs a command while the machine is busy, as a loaded CI machine is: LOAD busy loops per
# core, stopped when the command ends, however it ends. Exits with the command's status.
# The loops run at the lowest priority (nice 19) unless VX_TEST_LOAD_NICE says otherwise:
# VX_TEST_LOAD_NICE=0 runs them at normal priority, as other compiles beside the tests are,
# where the scheduler shares the cores with them evenly instead of mostly hiding them.
#
#   [VX_TEST_LOAD_NICE=0..19] scripts/with-load.sh LOAD command [argument...]
set -euo pipefail
if [ $# -lt 2 ] || ! [[ "$1" =~ ^[0-9]+$ ]]; then
  echo "usage: $0 LOAD command [argument...]  (LOAD: busy loops per core, a whole number)" >&2
  exit 2
fi
load=$1
shift
nice_level=${VX_TEST_LOAD_NICE:-19}
if ! [[ "$nice_level" =~ ^[0-9]+$ ]] || [ "$nice_level" -gt 19 ]; then
  echo "$0: VX_TEST_LOAD_NICE must be a niceness from 0 to 19, not '$nice_level'" >&2
  exit 2
fi
pids=()
stop_load() {
  if [ "${#pids[@]}" -gt 0 ]; then
    kill "${pids[@]}" 2>/dev/null || true
    wait "${pids[@]}" 2>/dev/null || true
    pids=()
  fi
}
trap stop_load EXIT
trap 'stop_load; exit 130' INT
trap 'stop_load; exit 143' TERM
count=$((load * $(nproc)))
for ((i = 0; i < count; i++)); do
  nice -n "$nice_level" bash -c 'while :; do :; done' &
  pids+=("$!")
done
[ "$count" -eq 0 ] || echo "with-load.sh: $count busy loops at nice $nice_level while '$1' runs" >&2
status=0
"$@" || status=$?
exit "$status"
