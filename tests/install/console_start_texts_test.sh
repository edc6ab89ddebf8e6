#!/usr/bin/env bash
# What the console says when it cannot start, as a newcomer meets it: built into the program in
# Chinese and English, so told in the operator's language without any data root to read its
# texts from: the language the operator last chose (kept per system account), else the
# system's. A data folder that is not there, and one without an edition, name the next step
# (the command that prepares a data folder). The text goes to standard error before the box;
# the box waits for the operator, so the console is ended once the text is out.
#   console_start_texts_test.sh BUILD_DIR
set -euo pipefail
build=$1
exe=$build/app/videowall-console
work=$(mktemp -d)
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  [ -n "$pid" ] && wait "$pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
mkdir -p "$work/empty"

# run_until <name> <lang> <home> <check> <args...>: runs the console offscreen until the shell
# command <check> holds (at most 300 s, a checked build on a busy machine; it reads
# $work/<name>.err), then ends it.
run_until() {
  local name=$1 lang=$2 home=$3 check=$4
  shift 4
  mkdir -p "$home"
  env -i "HOME=$home" "PATH=/usr/bin:/bin" "LANG=$lang" QT_QPA_PLATFORM=offscreen \
    VX_STARTUP_MARKS=1 "$exe" "$@" >"$work/$name.out" 2>"$work/$name.err" &
  pid=$!
  for _ in $(seq 1 3000); do
    eval "$check" && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  pid=
}
# start <name> <lang> <home> <args...>: until standard error holds a whole start-up text: its
# first line and the next step's line after it.
start() {
  local name=$1
  run_until "$name" "$2" "$3" \
    "[ \"\$(grep -A1 '^videowall-console: ' \"$work/$name.err\" | grep -c .)\" -ge 2 ]" "${@:4}"
}
expect() {
  grep -qF -- "$2" "$work/$1.err" || { cat "$work/$1.err" >&2; fail "$1: no \"$2\""; }
}
expect_not() {
  ! grep -qF -- "$2" "$work/$1.err" || { cat "$work/$1.err" >&2; fail "$1: \"$2\""; }
}

missing=$work/no-such-folder
start missing-en en_US.UTF-8 "$work/home-en" --data-root "$missing"
expect missing-en "The data folder \"$missing\" does not exist"
expect missing-en "To prepare a data folder there, run: "
expect missing-en "prepare-run-data --first-start --data-root $missing"
expect_not missing-en "数据目录"

start missing-zh zh_CN.UTF-8 "$work/home-zh" --data-root "$missing"
expect missing-zh "数据目录“$missing”不存在"
expect missing-zh "要在那里准备数据目录，请运行："
expect_not missing-zh "does not exist"

# The step named is one that works: the command prepares the folder, and the console then
# starts on it up to its login form.
step=$(sed -n 's/^To prepare a data folder there, run: //p' "$work/missing-en.err")
[ -n "$step" ] || fail "no command to run in: $(cat "$work/missing-en.err")"
eval "$step" >"$work/step.out" 2>&1 || { cat "$work/step.out" >&2; fail "the step named failed: $step"; }
[ -f "$missing/Config/Version.edt" ] || fail "the step named made no edition in $missing"
run_until prepared en_US.UTF-8 "$work/home-en" \
  "grep -q 'startup-mark first-window' \"$work/prepared.err\"" --data-root "$missing"
grep -q "startup-mark first-window" "$work/prepared.err" ||
  { cat "$work/prepared.err" >&2; fail "no login form on the folder the step prepared"; }
rm -rf "$missing"

# The operator's last choice comes before the system's language.
mkdir -p "$work/home-chose/.config/Korvane"
printf '[Option]\nLastLangID=2052\n' >"$work/home-chose/.config/Korvane/Veltrix.conf"
start chose-zh en_US.UTF-8 "$work/home-chose" --data-root "$missing"
expect chose-zh "数据目录“$missing”不存在"

# A data folder without an edition (the console run from a folder that holds none).
start edition-en en_GB.UTF-8 "$work/home-en" --data-root "$work/empty"
expect edition-en "The edition file \"$work/empty/Config/Version.edt\" is missing"
expect edition-en "prepare-run-data --first-start --data-root $work/empty"
start edition-zh zh_CN.UTF-8 "$work/home-zh" --data-root "$work/empty"
expect edition-zh "缺少版本文件“$work/empty/Config/Version.edt”"
# Ended while its box was open: it wrote no file there (not even the default accounts).
written=$(find "$work/empty" -type f ! -name console.lock)
[ -z "$written" ] || fail "the console wrote into a data folder without an edition: $written"

# A mistyped option starts nothing: the usage and code 2, in the operator's language.
for lang in en_US.UTF-8 zh_CN.UTF-8; do
  set +e
  env -i "HOME=$work/home-en" "PATH=/usr/bin:/bin" "LANG=$lang" "$exe" --data-rot "$work/empty" \
    >"$work/typo.out" 2>"$work/typo.err"
  code=$?
  set -e
  [ "$code" = 2 ] || fail "--data-rot ($lang): exit $code, not 2"
  grep -q "^Usage: videowall-console " "$work/typo.err" || fail "--data-rot ($lang): no usage line"
  case $lang in
    en*) grep -qF 'unknown option "--data-rot"' "$work/typo.err" || fail "--data-rot: $(cat "$work/typo.err")" ;;
    zh*) grep -qF '未知的选项“--data-rot”' "$work/typo.err" || fail "--data-rot: $(cat "$work/typo.err")" ;;
  esac
done
echo "the start-up texts follow the operator's language and name the next step"
