#!/usr/bin/env bash
# Data sync between two console processes on one machine, driven by hand on a display.
# The console of scripts/run.sh (data root build/run-data) is the one that offers its data; a
# second console with its own data root (build/run-data-b) fetches it and restarts.
#
#   scripts/sync-rehearsal.sh start   copies build/run-data to build/run-data-b (same sync
#                                     secret), marks the first console's data with a scene
#                                     file and starts the second console on $DISPLAY
#   scripts/sync-rehearsal.sh check   compares what the second console received
#   scripts/sync-rehearsal.sh stop    ends the second console (also after its restart)
#
# Between start and check: on the first console open "数据同步" (it packs its data and opens
# the service on port 25323) or "高级同步" (port 26323; add or change an account first, so
# the account files differ until the sync); on the second console open the same window,
# enter the first console's address and port and press "同步". The second console restores
# what it fetched and starts again. The second console shares the first one's controller
# settings, so it reports that the controller cannot be reached; that does not matter here.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${VX_BUILD_DIR:-build}
console="$build_dir/app/videowall-console"
first="$build_dir/run-data"
second="$build_dir/run-data-b"
mark="$first/Scene/sync-rehearsal.scd"
log="$build_dir/run-console-b.log"

# The console processes whose data root is the second one (the restarted one included).
second_pids() {
  local root exe file pid
  root=$(cd "$second" && pwd)
  exe=$(readlink -f "$console")
  for file in $(grep -lzx "VX_DATA_ROOT=$root" /proc/[0-9]*/environ 2>/dev/null || true); do
    pid=${file#/proc/}
    pid=${pid%/environ}
    [ "$(readlink "/proc/$pid/exe" 2>/dev/null)" = "$exe" ] && echo "$pid"
  done
}

case "${1:-}" in
start)
  if [ ! -d "$first/Config" ]; then
    echo "$first is not prepared: start scripts/run.sh first." >&2
    exit 1
  fi
  rm -rf "$second"
  cp -a "$first" "$second"
  mkdir -p "$first/Scene"
  printf '[Rehearsal]\r\nMarked=%s\r\n' "$(date -u +%FT%T.%N)" >"$mark"
  rm -f "$second/Scene/sync-rehearsal.scd"
  echo "marked $mark"
  VX_DATA_ROOT=$(cd "$second" && pwd) setsid "$console" >"$log" 2>&1 &
  echo "second console started (pid $!, data root $second, log $log)"
  ;;
check)
  status=0
  if cmp -s "$mark" "$second/Scene/sync-rehearsal.scd"; then
    echo "TCP sync: the marked scene file arrived"
  else
    echo "TCP sync: the marked scene file is not in $second/Scene"
    status=1
  fi
  # The restarted console takes a fetched account file from Config/sync into its place.
  if cmp -s "$first/Config/UserData.vdt" "$second/Config/UserData.vdt"; then
    echo "HTTP sync: the account files are equal"
  else
    echo "HTTP sync: the second console's account file differs from the first's"
    status=1
  fi
  restored=$(find "$second/Config" -ipath '*/restore/scenes.txt' | head -n1)
  [ -n "$restored" ] && echo "HTTP sync: text files arrived beside $restored"
  echo "second console processes: $(second_pids | tr '\n' ' ')"
  exit $status
  ;;
stop)
  for pid in $(second_pids); do
    kill "$pid" 2>/dev/null || true
  done
  ;;
*)
  echo "usage: $0 start|check|stop" >&2
  exit 2
  ;;
esac
