#!/usr/bin/env bash
# Installs what is missing, builds, and starts the console against the bundled wall
# controller, matrix switcher and display-wall panel emulators on loopback. The first run
# prepares a data root under build/run-data (a valid edition file); every run points its
# controller link at the controller emulator's ports, its VGA matrix at the matrix
# emulator's UDP port and its main display wall at the panel emulator. The emulators stop
# when the console exits; the panel emulator logs every frame to build/run-panels.log and
# keeps the panels' state in build/run-panels.state. VX_PANEL_MAKE chooses the make the
# wall speaks: Korvane (the maker's boards, the default) or Hisense over UDP, Konze text
# lines over TCP, BARCO HTTP power actions, Samsung, WP, WP2, WP3 over UDP, NEC and LUMENS
# over TCP; the emulator answers all of them at once, so the
# wall settings dialog can also switch makes while the console runs. Arguments go to the
# console. Everything is started at once: the emulators listen on fixed ports (27101-27109),
# so the data root is prepared while they start, and the console starts once they are ready.
# The data root is prepared again only when it, the programs or the options changed since it
# was last prepared. The programs the login form does not need (the platform, media server,
# capture, stream, mail, geocoder and extender fakes, and the making of the preview stream)
# run at a lower priority (nice 10), so that on a busy machine the emulators the console waits
# for and the console come first. The preview stream file is made once (delete
# build/app/1.h264 to make it again).
set -euo pipefail
# (Small programs such as dirname and mkdir are avoided where a shell test does: each start
# costs time on a busy machine.)
case $0 in
  */*) cd "${0%/*}/.." ;;
  *) cd .. ;;
esac

build_dir=${VX_BUILD_DIR:-build}
[ -d "$build_dir" ] || mkdir -p "$build_dir"
# The packages are looked at again only when the system's package list or the list of
# packages changed since they were last found complete.
deps_stamp="$build_dir/.run-deps-complete"
if [ ! -f "$deps_stamp" ] || [ /var/lib/dpkg/status -nt "$deps_stamp" ] ||
   [ scripts/deps.sh -nt "$deps_stamp" ] || [ scripts/packages.list -nt "$deps_stamp" ]; then
  scripts/deps.sh
  touch "$deps_stamp"
fi
# Only the programs a rehearsal runs, and only when a source file changed since they were last
# built (a build with nothing to do still takes a second to look).
build_stamp="$build_dir/.run-built"
if [ ! -f "$build_stamp" ] || [ ! -f "$build_dir/build.ninja" ] ||
   [ -n "$(find . \( -path ./.git -o -path './build*' -o -path "./${build_dir#./}" \) -prune -o \
      -newer "$build_stamp" -print -quit)" ]; then
  touch "$build_stamp.next"
  VX_BUILD_TARGET=rehearsal scripts/build.sh
  mv -f "$build_stamp.next" "$build_stamp"
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] &&
   [ "${QT_QPA_PLATFORM:-}" != "offscreen" ]; then
  echo "There is no display (\$DISPLAY and \$WAYLAND_DISPLAY are empty)." >&2
  echo "Run the console in a virtual X server instead:  xvfb-run -a scripts/run.sh" >&2
  exit 1
fi

console="$build_dir/app/videowall-console"
emulator="$build_dir/tools/controller-emulator"
matrix_emulator="$build_dir/tools/matrix-emulator"
codec_emulator="$build_dir/tools/codec-emulator"
prepare="$build_dir/tools/prepare-run-data"
panels="$build_dir/tools/panel-emulator"
relay="$build_dir/tools/relay-emulator"
for program in "$console" "$emulator" "$matrix_emulator" "$codec_emulator" "$prepare" "$panels"; do
  if [ ! -x "$program" ]; then
    echo "$program is not built." >&2
    exit 1
  fi
done

data_root="$build_dir/run-data"
# Keyboard-mouse extender boxes: discovery asks this address, where the emulator answers for
# all of its boxes.
extender_hub=127.0.0.40
# Alarm linkage: the simulated alarm host of the HKNetSDK plug-in listens for triggers on
# 127.0.0.51:8000 once armed; its camera streams from 127.0.0.52:8554 (a file
# HKNetSDK.camera-stop in build/run-data/plugins stops its streams until it goes); mail goes
# to the SMTP fake on 127.0.0.1:2525 (build/run-smtp-fake.log).
alarm_host=127.0.0.51:8000
alarm_camera=127.0.0.52
media_server=127.0.0.3
[ -d "$data_root" ] || mkdir -p "$data_root"
# The emulators' ports are fixed (below the range the system chooses ports from), so that the
# data root is prepared while they start; rehearsals take turns on one machine.
udp_port=27101
forward_port=27102
matrix_port=27103
matrix_tcp_port=27104
panel_port=27105
panel_tcp_port=27106
panel_http_port=27107
relay_port=27108
# The controller also listens on TCP, on its UDP port number (the console's TCP link goes to
# the same remote port), and on a pseudo-terminal, so that the console's communication
# settings can be switched to TCP (tick "TCP") or to the serial port
# build/run-controller.tty (type its path). The matrix emulator's pseudo-terminal is
# build/run-matrix.tty. Both names are links to the /dev/pts/N the emulators opened: an
# emulator started again by hand gets another N, and re-pointing its link (ln -sfn) brings
# the "same" serial port back to the console.
tty_dir=$build_dir
[[ $tty_dir == /* ]] || tty_dir="$PWD/$tty_dir"
controller_tty="$tty_dir/run-controller.tty"
matrix_tty="$tty_dir/run-matrix.tty"
emulator_log="$build_dir/run-emulator.log"
matrix_log="$build_dir/run-matrix-emulator.log"
codec_log="$build_dir/run-codec-emulator.log"

# Two decoder cards on their own loopback addresses, on the codecs' web port. The controller
# emulator passes the codec messages for the cards in slots 1 and 2 (channels 1 and 3) on to
# them. An encoder card answers on 127.0.0.13 for the encoder output whose channels are 17 to
# 20, and one on 127.0.0.14 for the IPCVBS encoder input card of a later-kind controller.
# The console signs in to them with their super account (--box-account below).
codec_cards=(127.0.0.11 127.0.0.12)
encoder_card=127.0.0.13
ipcvbs_card=127.0.0.14
# The outside video platforms and an ONVIF camera on their own loopback address (started below).
platform_address=127.0.0.31
platform_pellan=10600
platform_dornel=17370
platform_http=8088
platform_onvif=3702

# The data root, prepared in the background while the emulators start. It is prepared again
# only when the options, the programs (any build) or a file below it (the console writes there
# once an operator works) changed since it was last prepared; the stamp keeps the options.
# The alarm plug-in is copied beside it.
codec_emulator_cards="${codec_cards[0]},${codec_cards[1]}"
prepare_args=(--data-root "$data_root" --controller-port "$udp_port")
if [ -x "$relay" ]; then
  prepare_args+=(--relay-port "$relay_port")
fi
# VX_RUN_PICTURE_MAP=1: an edition without local playback, whose main functions offer the
# picture map ("地图") with a button for each sample plan.
if [ "${VX_RUN_PICTURE_MAP:-0}" = 1 ]; then
  prepare_args+=(--picture-map-edition)
fi
# VX_NETWORK_SERVER=1: an edition with the network servers tool (Settings > Network server).
if [ "${VX_NETWORK_SERVER:-0}" = 1 ]; then
  prepare_args+=(--network-server-edition)
fi
# VX_USER_PERMITS=none|OrvaskUserPermit|MinUserPermit: the edition's user permits (kept in
# the data root until set again); VX_GROUP_RIGHTS=1 with it limits users to their wall groups.
# VX_USERS: accounts to add, blank-separated NAME:KIND[:GROUPS[:PASSWORD]] (KIND admin, super
# or normal; GROUPS wall group numbers 1..4 separated by commas, or all), e.g.
# "Desk:super:2 Floor:normal:2 Hall:normal". prepare-run-data prints the permits and accounts.
if [ -n "${VX_USER_PERMITS:-}" ]; then
  prepare_args+=(--user-permits "$VX_USER_PERMITS")
  if [ "${VX_GROUP_RIGHTS:-0}" = 1 ]; then
    prepare_args+=(--group-rights)
  fi
fi
read -r -a run_users <<<"${VX_USERS:-}"
for run_user in "${run_users[@]}"; do
  prepare_args+=(--user "$run_user")
done
# VX_REMOTE_USER: the account whose rights the remote service and the web page act with
# (Admin unless set), e.g. one of VX_USERS.
if [ -n "${VX_REMOTE_USER:-}" ]; then
  prepare_args+=(--remote-user "$VX_REMOTE_USER")
fi
# The web map's city lookup: the rehearsal camera's city ("上海") is looked up at the geocoder
# fake, so the map starts at it (build/run-geocoder-fake.log).
geocoder_fake="$build_dir/tools/geocoder-fake"
geocoder_address=127.0.0.1:27109
if [ -x "$geocoder_fake" ]; then
  prepare_args+=(--geocoder "http://$geocoder_address")
fi
prepare_args+=(--forward-port "$forward_port" --matrix-port "$matrix_port"
  --panel-port "$panel_port" --panel-tcp-port "$panel_tcp_port"
  --panel-http-port "$panel_http_port" --panel-make "${VX_PANEL_MAKE:-Korvane}"
  --codec-cards "$codec_emulator_cards" --box-account admin:admin
  --media-server "$media_server:17378" --extender-hub "$extender_hub"
  --platforms "$platform_address,$platform_pellan,$platform_dornel,$platform_http,$platform_onvif"
  --alarm-host "$alarm_host" --alarm-camera "$alarm_camera:8554" --smtp 127.0.0.1:2525)
plugin="$build_dir/tools/alarm_plugin/plugins/HKNetSDK.vxpl"
prepared_stamp="$build_dir/.run-data-prepared"
printf -v prepared_options '%q ' "${prepare_args[@]}"
prepared_before=""
if [ -f "$prepared_stamp" ]; then
  IFS= read -r prepared_before <"$prepared_stamp" || true
fi
prepare_pid=""
if [ "$prepared_before" != "$prepared_options" ] || [ "$prepare" -nt "$prepared_stamp" ] ||
   [ "$build_stamp" -nt "$prepared_stamp" ] || { [ -f "$plugin" ] &&
   [ "$plugin" -nt "$prepared_stamp" ]; } ||
   [ -n "$(find "$data_root" -newer "$prepared_stamp" -print -quit)" ]; then
  (
    rm -f "$prepared_stamp"
    "$prepare" "${prepare_args[@]}"
    if [ -f "$plugin" ]; then
      [ -d "$data_root/plugins" ] || mkdir -p "$data_root/plugins"
      cp -f "$plugin" "$data_root/plugins/"
    fi
    printf '%s\n' "$prepared_options" >"$prepared_stamp"
  ) &
  prepare_pid=$!
else
  echo "prepare-run-data: $data_root unchanged since it was prepared"
fi

"$codec_emulator" --address "${codec_cards[0]}" --address "${codec_cards[1]}" \
  --encoder "$encoder_card" --encoder "$ipcvbs_card" --port 8088 >"$codec_log" 2>&1 &
codec_pid=$!

# The emulator on loopback; slot 5 holds a network decoder card
# (inputs 9 and 10) whose address is the first codec card's, so the decoder source panel puts
# its sources on that card, and slot 6 a screen-capture input card (VNC2: the card list
# code of a first-kind VNC card is the decoder card's). Slot 13 holds a preview card that
# streams the input mosaic from 127.0.0.21 (served below).
# The wall holds scene 9 from the start (VGA input 1 on the left screens, HDMI input 1 on the
# right ones), the scene the sample plans recall.
preview_card=127.0.0.21
controller_state="$build_dir/run-controller.state"
# VX_CONTROLLER_KIND=2 makes it a controller of the later kind, whose main window offers the
# encoder inputs form ("编码卡") for the encoder card. VX_CONTROLLER_LED=1: the first wall is
# an LED wall (one LED screen per screen of its grid) of a controller with wall groups.
# It also has an IPCVBS encoder input card in slot 7 (inputs 13 and 14), answered by 127.0.0.14.
controller_groups=()
input_cards=VGA,DVI,HDMI,SDI,DECODER2,VNC2
ipcvbs_forward=()
if [ "${VX_CONTROLLER_KIND:-1}" = 2 ]; then
  input_cards="$input_cards,IPCVBS"
  ipcvbs_forward=(--codec-forward "13=$ipcvbs_card:8088" --codec-forward "14=$ipcvbs_card:8088")
fi
if [ "${VX_CONTROLLER_LED:-0}" = 1 ]; then
  controller_groups=('Groups=1')
fi
# VX_CONTROLLER_GROUPS=2..4: a controller with wall groups that drives that many walls.
if [ -n "${VX_CONTROLLER_GROUPS:-}" ]; then
  controller_groups=('Groups=1' "Walls=$VX_CONTROLLER_GROUPS")
fi
# VX_CONTROLLER_FAULTS: faults the controller injects, space-separated (its --fault forms),
# e.g. 'move=unanswered mov2=unanswered': window moves carried out but never acknowledged.
controller_faults=()
read -r -a fault_items <<<"${VX_CONTROLLER_FAULTS:-}"
for item in "${fault_items[@]}"; do controller_faults+=(--fault "$item"); done
printf '%s\r\n' '[Controller]' "Kind=${VX_CONTROLLER_KIND:-1}" "${controller_groups[@]}" \
  '[Wall1.Scene9]' 'Name=Rehearsal' \
  'Window1=1,1,0,0,0,1920,2160' 'Window2=2,5,0,1920,0,3840,2160' >"$controller_state"
# VX_CONTROLLER_MODE=1|4|8: windows per output of the first wall (4 unless set; 1 makes "新建"
# the new-window command of output-channel mode).
wall1=()
if [ "${VX_CONTROLLER_LED:-0}" = 1 ]; then
  wall1+=('Led=1')
fi
if [ -n "${VX_CONTROLLER_MODE:-}" ]; then
  wall1+=("Mode=$VX_CONTROLLER_MODE")
fi
if [ "${#wall1[@]}" -gt 0 ]; then
  printf '%s\r\n' '[Wall1]' "${wall1[@]}" >>"$controller_state"
fi
"$emulator" --bind 127.0.0.1 --udp "$udp_port" --tcp "$udp_port" --pty \
  --forward "$forward_port" \
  --state "$controller_state" --cards "$input_cards" \
  --codec-forward "1=${codec_cards[0]}:8088" --codec-forward "3=${codec_cards[1]}:8088" \
  --codec-forward "9=${codec_cards[0]}:8088" --codec-forward "10=${codec_cards[0]}:8088" \
  --preview-card "13=$preview_card" \
  --encoder-card 17 --codec-forward "17=$encoder_card:8088" --codec-forward "18=$encoder_card:8088" \
  --codec-forward "19=$encoder_card:8088" --codec-forward "20=$encoder_card:8088" \
  "${ipcvbs_forward[@]}" "${controller_faults[@]}" >"$emulator_log" 2>&1 &
emulator_pid=$!
# The matrix switcher emulator beside it (UDP, TCP and a pseudo-terminal).
"$matrix_emulator" --bind 127.0.0.1 --udp "$matrix_port" --tcp "$matrix_tcp_port" --pty \
  >"$matrix_log" 2>&1 &
matrix_pid=$!
# A 2 x 2 wall on 127.0.0.2 (UDP) and 127.0.0.1 (TCP and HTTP).
panels_log="$build_dir/run-panels.log"
"$panels" --rows 2 --cols 2 --udp-address 127.0.0.2 --udp-port "$panel_port" \
  --tcp-port "$panel_tcp_port" --http-port "$panel_http_port" \
  --state-file "$build_dir/run-panels.state" >"$panels_log" 2>&1 &
panels_pid=$!
# The outside video platforms and an ONVIF camera on their own loopback address; the
# decoder source editor fetches from them (the prepared data root lists them in
# Platforms.txt) and its ONVIF search probes the camera there.
platforms="$build_dir/tools/platform-emulator"
platforms_log="$build_dir/run-platforms.log"
platforms_pid=""
if [ -x "$platforms" ]; then
  nice -n 10 "$platforms" --bind "$platform_address" --pellan-port "$platform_pellan" \
    --dornel-port "$platform_dornel" --http-port "$platform_http" --onvif-port "$platform_onvif" \
    --cameras 24 >"$platforms_log" 2>&1 &
  platforms_pid=$!
fi
# The hot-standby pair's power relay (eight ports; port 2, device 2's, starts switched off).
relay_log="$build_dir/run-relay.log"
relay_pid=""
if [ -x "$relay" ]; then
  "$relay" --tcp-port "$relay_port" --off 2 >"$relay_log" 2>&1 &
  relay_pid=$!
fi
stop_emulator() {
  if [ -n "$extender_pid" ]; then
    kill "$extender_pid" 2>/dev/null || true
    wait "$extender_pid" 2>/dev/null || true
  fi
  for pid in $camera_pid $smtp_pid $geocoder_pid; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  if [ -n "$relay_pid" ]; then
    kill "$relay_pid" 2>/dev/null || true
    wait "$relay_pid" 2>/dev/null || true
  fi
  if [ -n "$rtsp_pid" ]; then
    kill "$rtsp_pid" 2>/dev/null || true
    wait "$rtsp_pid" 2>/dev/null || true
  fi
  if [ -n "$media_pid" ]; then
    kill "$media_pid" 2>/dev/null || true
    wait "$media_pid" 2>/dev/null || true
  fi
  if [ -n "$capture_pid" ]; then
    kill "$capture_pid" 2>/dev/null || true
    wait "$capture_pid" 2>/dev/null || true
  fi
  if [ -n "$platforms_pid" ]; then
    kill "$platforms_pid" 2>/dev/null || true
    wait "$platforms_pid" 2>/dev/null || true
  fi
  kill "$emulator_pid" "$matrix_pid" "$panels_pid" "$codec_pid" 2>/dev/null || true
  wait "$emulator_pid" "$matrix_pid" "$panels_pid" "$codec_pid" 2>/dev/null || true
}
trap stop_emulator EXIT
trap 'exit 130' INT TERM

capture_pid=""
media_pid=""
rtsp_pid=""
extender_pid=""
camera_pid=""
smtp_pid=""
geocoder_pid=""

# A screen-capture client on loopback that ticks to the console's messenger (port 15520)
# until the console ends; it shows in "网络抓屏输入" and goes offline when it is stopped.
capture="$build_dir/tools/capture-client"
if [ -x "$capture" ]; then
  nice -n 10 "$capture" --console 127.0.0.1:15520 \
    --id "{5C1E7A20-0000-4000-8000-00000000C001}" --name "Rehearsal PC" \
    >"$build_dir/run-capture-client.log" 2>&1 &
  capture_pid=$!
fi

# The input preview's mosaic stream: 16 coloured inputs with a moving square each, written
# beside the console as the local test stream that developer simulation (-devmode) plays in
# the thumbnail tab ("预监模式") of the controller inputs. The same file is served over RTSP
# as the preview card's stream (rtsp://127.0.0.21:554/stream.h264), which the console finds
# through the controller's codec card list and the card's preview settings, and as the alarm
# camera's stream. It is made once, in the background, and the servers start when it is there.
mosaic="$build_dir/tools/preview-mosaic"
preview_stream="${console%/*}/1.h264"
rtsp_serve="$build_dir/tools/rtsp-serve"
rtsp_log="$build_dir/run-rtsp-serve.log"
camera_log="$build_dir/run-alarm-camera.log"
# serve_stream <address> <port>: waits (at most two minutes) for the stream file, then serves it.
serve_stream() {
  local i
  for ((i = 0; i < 1200; i++)); do
    [ -s "$preview_stream" ] &&
      exec nice -n 10 "$rtsp_serve" "$preview_stream" --address "$1" --port "$2"
    sleep 0.1
  done
  echo "No stream file to serve: $preview_stream" >&2
  exit 1
}
if [ -x "$mosaic" ] && [ ! -s "$preview_stream" ]; then
  ( nice -n 10 "$mosaic" --out "$preview_stream.part" --size 640x360 --frames 250 >/dev/null &&
      mv -f "$preview_stream.part" "$preview_stream" ) ||
    echo "No preview stream: the ffmpeg program failed." >&2 &
fi
if [ -x "$rtsp_serve" ] && { [ -x "$mosaic" ] || [ -s "$preview_stream" ]; }; then
  serve_stream "$preview_card" 554 >"$rtsp_log" 2>&1 &
  rtsp_pid=$!
  serve_stream "$alarm_camera" 8554 >"$camera_log" 2>&1 &
  camera_pid=$!
fi

# A stream media server with its MCU port on 127.0.0.3 (ports 17378 and 17370). The prepared
# data lists it, feeds the first SDI input (7) from its first output and adds "NVR camera",
# a camera of the vendor profile it opens: that camera dropped on a window of input 7 opens
# there, and every frame shows in build/run-media-server.log.
media_emulator="$build_dir/tools/media-server-emulator"
media_log="$build_dir/run-media-server.log"
if [ -x "$media_emulator" ]; then
  nice -n 10 "$media_emulator" --bind "$media_server" >"$media_log" 2>&1 &
  media_pid=$!
fi
# The mail fake of the alarm linkage.
smtp_log="$build_dir/run-smtp-fake.log"
nice -n 10 python3 tools/alarm_plugin/smtp_fake.py --address 127.0.0.1 --port 2525 \
  >"$smtp_log" 2>&1 &
smtp_pid=$!
# The web map's city lookup (the fake's address is in the prepared data root).
if [ -x "$geocoder_fake" ]; then
  nice -n 10 "$geocoder_fake" --address "${geocoder_address%:*}" --port "${geocoder_address#*:}" \
    >"$build_dir/run-geocoder-fake.log" 2>&1 &
  geocoder_pid=$!
fi

if [ -n "$prepare_pid" ]; then
  wait "$prepare_pid"
fi

# The waits below start no programs (each costs time on a busy machine): `pause` sleeps by
# reading from a pipe nobody writes to, made when a wait first needs it.
pause_fd=""
pause() {
  [ -n "$pause_fd" ] || exec {pause_fd}<> <(:)
  read -rt "$1" -u "$pause_fd" _ || true
}

# wait_ready <program> <log> <pid> <title>: sets ready_line to the program's ready line, waited
# for at most 10 seconds, and prints it; ends the script when the program stops or stays silent.
wait_ready() {
  local program=$1 log=$2 pid=$3 title=$4 i
  ready_line=""
  for ((i = 0; i < 500; i++)); do
    if [ -f "$log" ]; then
      while IFS= read -r ready_line; do
        [[ $ready_line == "$program ready"* ]] && break 2
      done <"$log"
      ready_line=""
    fi
    if ! kill -0 "$pid" 2>/dev/null; then
      echo "The $title stopped:" >&2
      cat "$log" >&2
      exit 1
    fi
    pause 0.02
  done
  if [ -z "$ready_line" ]; then
    echo "The $title did not get ready within 10 seconds." >&2
    exit 1
  fi
  echo "$ready_line"
}

wait_ready codec-emulator "$codec_log" "$codec_pid" "codec emulator"
wait_ready controller-emulator "$emulator_log" "$emulator_pid" "controller emulator"
# link_pty <link> <ready line>: points the link at the pseudo-terminal the ready line names.
link_pty() {
  local word
  for word in $2; do
    if [[ $word == pty=* ]]; then
      ln -sfn "${word#pty=}" "$1"
      echo "serial port $1 -> ${word#pty=}"
    fi
  done
}
link_pty "$controller_tty" "$ready_line"
wait_ready matrix-emulator "$matrix_log" "$matrix_pid" "matrix emulator"
link_pty "$matrix_tty" "$ready_line"
wait_ready panel-emulator "$panels_log" "$panels_pid" "panel emulator"
if [ -n "$relay_pid" ]; then
  wait_ready relay-emulator "$relay_log" "$relay_pid" "relay emulator"
fi
if [ -n "$pause_fd" ]; then
  exec {pause_fd}<&-
fi

# Keyboard-mouse extender boxes: three TX boxes on 127.0.0.41-43 and three RX boxes on
# 127.0.0.44-46 on the box port, with the account and upgrade word the data root holds; they
# fetch upgrades from the console's TFTP service on port 6969. Every datagram is logged in
# build/run-extender-emulator.log.
extender_emulator="$build_dir/tools/extender-emulator"
extender_log="$build_dir/run-extender-emulator.log"
if [ -x "$extender_emulator" ]; then
  nice -n 10 "$extender_emulator" --first 127.0.0.41 --tx 3 --rx 3 --port 64999 \
    --hub "$extender_hub" --data-root "$data_root" --log "$extender_log" \
    >"$build_dir/run-extender-ready.log" 2>&1 &
  extender_pid=$!
fi

# The console that a console started in its place (after a restore or a sync), by the
# VX_RESTART_AFTER_PID it was given; none when it did not restart.
restarted_console() {
  local found
  found=$(grep -lzx "VX_RESTART_AFTER_PID=$1" /proc/[0-9]*/environ 2>/dev/null | head -n1 || true)
  found=${found#/proc/}
  echo "${found%/environ}"
}

status=0
# The controller search broadcasts to the emulator's loopback address only.
VX_BROADCAST_ADDRESS=127.0.0.1 "$console" --data-root "$data_root" "$@" &
console_pid=$!
# (A console started in the background does not get the terminal's Ctrl-C.)
trap 'kill "$console_pid" 2>/dev/null || true; exit 130' INT TERM
wait "$console_pid" || status=$?
# A restarted console keeps the emulators until it ends too.
while next=$(restarted_console "$console_pid") && [ -n "$next" ]; do
  console_pid=$next
  while kill -0 "$console_pid" 2>/dev/null; do sleep 1; done
  status=0
done
exit "$status"
