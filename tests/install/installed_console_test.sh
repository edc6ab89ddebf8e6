#!/usr/bin/env bash
# Installs the console from a build folder into a staging prefix and starts it the way an
# operator who never ran it would: an empty home, no data root named. It must make its data
# root in the operator's data folder from the installed first-start files and reach the login
# form; without a display it must say how to run it, and --help and --version must answer
# without one. A second start on its data root is refused; after a crash the next one starts.
#   installed_console_test.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
console_pid=
second_pid=
cleanup() {
  [ -n "$second_pid" ] && kill "$second_pid" 2>/dev/null || true
  [ -n "$console_pid" ] && kill "$console_pid" 2>/dev/null || true
  [ -n "$console_pid" ] && wait "$console_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$work/stage" --component console >"$work/install.log" ||
  { cat "$work/install.log" >&2; fail "cmake --install"; }
for f in bin/videowall-console bin/videowall-matrix-script \
         libexec/videowall-console/videowall-plugin-loader.so \
         share/videowall-console/first-start/Config/Version.edt \
         share/videowall-console/first-start/Lang/English/Veltrix.txt \
         share/videowall-console/first-start/Lang/Chinese/Veltrix.txt \
         share/applications/com.tessivar.VideoWallConsole.desktop \
         share/metainfo/com.tessivar.VideoWallConsole.metainfo.xml \
         share/icons/hicolor/scalable/apps/videowall-console.svg \
         include/videowall-console/plugin_interfaces.h \
         share/man/man1/videowall-console.1.gz share/man/man1/videowall-matrix-script.1.gz; do
  [ -e "$work/stage/$f" ] || fail "not installed: $f"
done
exe=$work/stage/bin/videowall-console
home=$work/home
mkdir -p "$home"
clean_env=(env -i "HOME=$home" "PATH=/usr/bin:/bin" "LANG=C.UTF-8")

# No display: a message and exit 1, not a core dump.
set +e
"${clean_env[@]}" "$exe" >"$work/nodisplay.out" 2>"$work/nodisplay.err"
code=$?
set -e
[ "$code" = 1 ] || { cat "$work/nodisplay.err" >&2; fail "without a display: exit $code, not 1"; }
grep -q "xvfb-run" "$work/nodisplay.err" || fail "without a display: no word on how to run it"
[ ! -e "$home/.local/share/videowall-console" ] || fail "a data root was made without a display"

"${clean_env[@]}" "$exe" --help >"$work/help.out" || fail "--help"
# The manual page names every option --help names, and reads as one.
man_page=$work/stage/share/man/man1/videowall-console.1.gz
# (Read once into a file: a `grep -q` at the end of a pipe may end it before zcat and sed
# wrote all, and pipefail then reads that as a failure.)
zcat "$man_page" | sed 's/\\-/-/g' >"$work/man.plain"
for option in $(grep -oE -- '(^|[ [|])(--?[A-Za-z][A-Za-z-]*)' "$work/help.out" | tr -d ' [|' | sort -u); do
  grep -qiF -- "$option" "$work/man.plain" || fail "the manual page lacks $option"
done
if command -v man >/dev/null; then
  MANWIDTH=80 man -l "$man_page" >"$work/man.txt" 2>"$work/man.err" || { cat "$work/man.err" >&2; fail "man cannot show the page"; }
  grep -q "EXIT STATUS" "$work/man.txt" || fail "the manual page shows no exit status"
fi
grep -q -- "--data-root" "$work/help.out" || fail "--help names no options"
"${clean_env[@]}" "$exe" --version >"$work/version.out" || fail "--version"
grep -q "^videowall-console " "$work/version.out" || fail "--version: $(cat "$work/version.out")"

# Starts the console offscreen (output to $work/<name>.out and .err) and waits until it shows
# its login form.
start_to_login() {
  local name=$1
  "${clean_env[@]}" QT_QPA_PLATFORM=offscreen VX_STARTUP_MARKS=1 "$exe" \
    >"$work/$name.out" 2>"$work/$name.err" &
  console_pid=$!
  for _ in $(seq 1 600); do
    grep -q "startup-mark first-window" "$work/$name.err" && break
    kill -0 "$console_pid" 2>/dev/null || { cat "$work/$name.err" >&2; fail "the $name console ended"; }
    sleep 0.5
  done
  grep -q "startup-mark first-window" "$work/$name.err" ||
    { cat "$work/$name.err" >&2; fail "no login form of the $name console within 300 s"; }
}

# The first start: offscreen, an empty home.
start_to_login first
root=$home/.local/share/videowall-console
[ -f "$root/Config/Version.edt" ] || fail "no edition in $root"
[ -f "$root/Lang/Chinese/Veltrix.txt" ] || fail "no languages in $root"
[ "$(stat -c %a "$root")" = 700 ] || fail "data root mode $(stat -c %a "$root")"
[ ! -e "$work/stage/bin/Config" ] || fail "the console wrote beside the installed program"
echo "the installed console started and made its data root"

# A second start on the same data root (a second double-click) says so and does not start;
# its box waits for the operator, so it is ended once it has said it.
"${clean_env[@]}" QT_QPA_PLATFORM=offscreen VX_STARTUP_MARKS=1 "$exe" \
  >"$work/second.out" 2>"$work/second.err" &
second_pid=$!
for _ in $(seq 1 600); do
  grep -q "$root.*$console_pid" "$work/second.err" && break
  kill -0 "$second_pid" 2>/dev/null || break
  sleep 0.5
done
kill "$second_pid" 2>/dev/null || true
wait "$second_pid" 2>/dev/null || true
grep -q "$root.*$console_pid" "$work/second.err" ||
  { cat "$work/second.err" >&2; fail "a second console on $root did not say the first one ($console_pid) runs"; }
! grep -q "startup-mark first-window" "$work/second.err" || fail "a second console started on $root"

# A console that crashed leaves its lock file; the next start is not blocked by it.
kill -KILL "$console_pid"
wait "$console_pid" 2>/dev/null || true
[ -e "$root/console.lock" ] || fail "no lock file in $root"
start_to_login third
echo "a second console on the data root was refused; a crash left nothing that blocks"

# The tool modes show no window: without a display they are not refused, and each ends by
# its step's result (the edition list is written; an import says why it failed, if it did).
kill "$console_pid"
wait "$console_pid" 2>/dev/null || true
console_pid=
rm -f "$root/OemCfgData.ini"
for mode in -oemcfgdata -autoimport; do
  set +e
  "${clean_env[@]}" timeout 300 "$exe" "$mode" >"$work/tool$mode.out" 2>"$work/tool$mode.err"
  code=$?
  set -e
  ! grep -q "xvfb-run" "$work/tool$mode.err" ||
    { cat "$work/tool$mode.err" >&2; fail "$mode without a display was refused"; }
  case "$mode:$code" in
    -oemcfgdata:0) [ -f "$root/OemCfgData.ini" ] || fail "$mode ended with 0 and wrote no list" ;;
    -autoimport:0) ;;
    -autoimport:1) grep -q "autoimport: " "$work/tool$mode.err" ||
                     { cat "$work/tool$mode.err" >&2; fail "$mode failed without its reason"; } ;;
    *) cat "$work/tool$mode.err" >&2; fail "$mode without a display: exit $code" ;;
  esac
done
echo "the tool modes ran without a display"

# A data root named with --data-root that an older version filled (its texts lack keys the
# installed ones have) gets the installed texts at the next start; the old text is kept
# beside them and a language the operator added stays.
chosen=$work/chosen
cp -a "$root" "$chosen"
rm -f "$chosen/console.lock"
installed_english=$work/stage/share/videowall-console/first-start/Lang/English/Veltrix.txt
grep -v '^SInMenu' "$installed_english" >"$chosen/Lang/English/Veltrix.txt"
cp "$chosen/Lang/English/Veltrix.txt" "$work/old-english.txt"
mkdir -p "$chosen/Lang/French"
printf '!LanguageID=1036\n!LanguageName=Francais\n' >"$chosen/Lang/French/Veltrix.txt"
cp "$chosen/Lang/French/Veltrix.txt" "$work/french.txt"
set +e
"${clean_env[@]}" timeout 300 "$exe" --data-root "$chosen" -oemcfgdata >"$work/chosen.out" 2>"$work/chosen.err"
code=$?
set -e
[ "$code" = 0 ] || { cat "$work/chosen.err" >&2; fail "-oemcfgdata on a chosen data root: exit $code"; }
cmp -s "$installed_english" "$chosen/Lang/English/Veltrix.txt" ||
  fail "the chosen data root kept the older English texts"
cmp -s "$work/old-english.txt" "$chosen/Lang/English/Veltrix.txt.old" ||
  fail "the older English texts were not kept beside the installed ones"
cmp -s "$work/french.txt" "$chosen/Lang/French/Veltrix.txt" || fail "the added language was changed"
echo "a chosen data root got the installed texts and kept the added language"
