#!/usr/bin/env bash
# A driven shift: starts the console against the emulators (scripts/run.sh, every emulator
# running), logs in, and for the given minutes drives it as a control room does (remote
# service calls, the web page's buttons, alarms popping up the alarm camera, drags on the
# wall and window switches), printing the console's resident memory, threads and descriptors
# every interval. Memory that levels off stops rising within the first part of the shift.
#
#   scripts/soak-shift.sh [--minutes N] [--every SECONDS]
#
# It needs an X display with a window manager (run it in a virtual one, e.g.
#   unshare -rn bash -c 'ip link set lo up; Xvfb :NN -screen 0 1366x768x24 &
#     export DISPLAY=:NN; openbox & scripts/soak-shift.sh --minutes 30')
# and xdotool, curl and the built rehearsal (scripts/run.sh builds what is missing). The
# console's own output goes to build/soak-console.log; the table goes to standard output and
# to build/soak-memory.txt. The console is closed at the end.
set -euo pipefail
case $0 in
  */*) cd "${0%/*}/.." ;;
  *) cd .. ;;
esac

minutes=30
every=30
while [ $# -gt 0 ]; do
  case $1 in
    --minutes) minutes=$2; shift 2 ;;
    --every) every=$2; shift 2 ;;
    -h|--help) sed -n '2,16p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "soak-shift.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
for tool in xdotool curl; do
  command -v "$tool" >/dev/null || { echo "soak-shift.sh: $tool is missing" >&2; exit 1; }
done
[ -n "${DISPLAY:-}" ] || { echo "soak-shift.sh: no X display (\$DISPLAY is empty)" >&2; exit 1; }

build_dir=${VX_BUILD_DIR:-build}
soap="$build_dir/tools/soap-client"
log="$build_dir/soak-console.log"
table="$build_dir/soak-memory.txt"
# The rehearsal's alarm host (scripts/run.sh) and the remote service's and web page's ports.
alarm_host=127.0.0.51
alarm_port=8000
soap_port=${VX_SOAK_SOAP_PORT:-6060}
web_port=${VX_SOAK_WEB_PORT:-80}

scripts/run.sh "$@" >"$log" 2>&1 &
run_pid=$!
console_pid=""
finish() {
  if [ -n "$console_pid" ] && kill -0 "$console_pid" 2>/dev/null; then
    kill "$console_pid" 2>/dev/null || true
  fi
  wait "$run_pid" 2>/dev/null || true
}
trap finish EXIT
trap 'exit 130' INT TERM

# The console run.sh started (it builds first when something changed: up to an hour).
for ((i = 0; i < 7200; i++)); do
  console_pid=$(ps -o pid=,comm= --ppid "$run_pid" 2>/dev/null |
                awk '$2 ~ /^videowall-con/ {print $1; exit}' || true)
  [ -n "$console_pid" ] && break
  kill -0 "$run_pid" 2>/dev/null || { echo "scripts/run.sh ended:" >&2; tail -n 20 "$log" >&2; exit 1; }
  sleep 0.5
done
[ -n "$console_pid" ] || { echo "soak-shift.sh: the console did not start" >&2; exit 1; }

# The log-in form, the console's first window: the rehearsal's administrator, no password.
login=""
for ((i = 0; i < 600; i++)); do
  login=$(xdotool search --onlyvisible --pid "$console_pid" --name '.' 2>/dev/null | head -n 1 || true)
  [ -n "$login" ] && break
  sleep 0.2
done
sleep 1
[ -z "$login" ] || xdotool windowactivate --sync "$login" key --clearmodifiers Return || true
# The main window: the biggest visible window of the console.
main=""
for ((i = 0; i < 600; i++)); do
  for w in $(xdotool search --onlyvisible --pid "$console_pid" --name '.' 2>/dev/null); do
    WIDTH=0 HEIGHT=0
    eval "$(xdotool getwindowgeometry --shell "$w" 2>/dev/null || true)"
    if [ "$WIDTH" -ge 1000 ] && [ "$HEIGHT" -ge 600 ]; then
      main=$w
      break
    fi
  done
  [ -n "$main" ] && break
  sleep 0.2
done
[ -n "$main" ] || { echo "soak-shift.sh: the main window did not show" >&2; exit 1; }
sleep 5

memory_line() {
  local rss threads fds
  rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$console_pid/status")
  threads=$(awk '/^Threads:/ {print $2}' "/proc/$console_pid/status")
  fds=$(ls "/proc/$console_pid/fd" | wc -l)
  printf '%6d s  %8.1f MB  %4d threads  %5d descriptors  %s\n' "$SECONDS" \
    "$(awk -v k="$rss" 'BEGIN {print k / 1024}')" "$threads" "$fds" "$1"
}

# One round of each path; each may fail without ending the shift (the console says why).
remote_round() {
  "$soap" --port "$soap_port" GetAllWindows >/dev/null 2>&1 || true
  "$soap" --port "$soap_port" RecallScene ASceneId=$((RANDOM % 4 + 1)) >/dev/null 2>&1 || true
  "$soap" --port "$soap_port" GetAllScenes >/dev/null 2>&1 || true
  "$soap" --port "$soap_port" CloseAllWindows >/dev/null 2>&1 || true
}
# The web page: one of the buttons it shows now (a plan, screens on or off), pressed with the
# page's token.
web_round() {
  local page token form
  page=$(curl -s --max-time 5 "http://127.0.0.1:$web_port/" || true)
  token=$(grep -o 'name="token" value="[^"]*"' <<<"$page" | head -n 1 | sed 's/.*value="//; s/"$//')
  [ -n "$token" ] || return 0
  case $((RANDOM % 3)) in
    0) form="cmd=project&sceneid=$((RANDOM % 2))" ;;
    1) form="cmd=openscr" ;;
    *) form="cmd=closescr" ;;
  esac
  curl -s --max-time 5 -o /dev/null -d "$form&token=$token" "http://127.0.0.1:$web_port/" || true
}
# An alarm on input 1 of the rehearsal's alarm host: idle, then in alarm; its linkage pops up
# the alarm camera.
alarm_round() {
  local input=$((RANDOM % 2))
  printf 'switch 2000 %d' "$input" >"/dev/udp/$alarm_host/$alarm_port" 2>/dev/null || true
  sleep 0.2
  printf 'switch 2001 %d' "$input" >"/dev/udp/$alarm_host/$alarm_port" 2>/dev/null || true
}
# A drag on the wall: the first controller input of the list at the left dropped on the wall
# canvas, left of where the alarm pop-up stands (places in the main window as it opens,
# maximized, on a 1366 x 768 screen).
drag_round() {
  xdotool mousemove --window "$main" 80 233 mousedown 1 sleep 0.2 \
    mousemove --window "$main" 100 233 sleep 0.2 \
    mousemove --window "$main" $((365 + RANDOM % 50)) $((220 + RANDOM % 150)) sleep 0.2 \
    mouseup 1 || true
}
# A switch through the remote service: a window's input changed.
switch_round() {
  "$soap" --port "$soap_port" SetWindowInput AWndId=1 AChannel=$((RANDOM % 8 + 1)) \
    ASubChannel=0 >/dev/null 2>&1 || true
}

# "布防" (Arm) on the ribbon's main tab arms the alarm host.
xdotool mousemove --window "$main" 397 55 click 1 || true
sleep 3

: >"$table"
memory_line "logged in" | tee -a "$table"
end=$((SECONDS + minutes * 60))
next=$((SECONDS + every))
rounds=0
while [ "$SECONDS" -lt "$end" ]; do
  kill -0 "$console_pid" 2>/dev/null || { echo "soak-shift.sh: the console ended" >&2; exit 1; }
  remote_round
  web_round
  alarm_round
  drag_round
  switch_round
  rounds=$((rounds + 1))
  if [ "$SECONDS" -ge "$next" ]; then
    memory_line "after $rounds rounds" | tee -a "$table"
    next=$((SECONDS + every))
  fi
  sleep 1
done
memory_line "end of the shift ($rounds rounds)" | tee -a "$table"
