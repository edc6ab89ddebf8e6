#!/usr/bin/env bash
# Runs a command while the machine is busy, as a loaded CI machine is: LOAD busy loops per
# core at the lowest priority (nice 19), stopped when the command ends, however it ends.
# Exits with the command's status.
#
#   scripts/with-load.sh LOAD command [argument...]
set -euo pipefail
if [ $# -lt 2 ] || ! [[ "$1" =~ ^[0-9]+$ ]]; then
  echo "usage: $0 LOAD command [argument...]  (LOAD: busy loops per core, a whole number)" >&2
  exit 2
fi
load=$1
shift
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
  nice -n 19 bash -c 'while :; do :; done' &
  pids+=("$!")
done
[ "$count" -eq 0 ] || echo "with-load.sh: $count busy loops at nice 19 while '$1' runs" >&2
status=0
"$@" || status=$?
exit "$status"
