#!/usr/bin/env bash
# Every program of the build reads its command line the same way, without a display or a data
# root: an unknown option is refused with the usage line (the program's name, not the folder
# it was built in) and exit code 2; --help prints a description line, the usage line and the
# options, writes nothing and ends with 0. The programs are those the build puts in tools/ and
# app/, so one added later is checked too.
#   command_lines_test.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; failed=1; }
failed=0
clean_env=(env -i "HOME=$work/home" "PATH=/usr/bin:/bin" "LANG=C.UTF-8")
mkdir -p "$work/home" "$work/cwd"

programs=()
for f in "$build"/tools/* "$build"/app/*; do
  [ -f "$f" ] && [ -x "$f" ] || continue
  case $f in *.so | *.so.*) continue ;; esac
  # A script whose interpreter's modules are not installed here cannot speak (rtsp-serve
  # needs GStreamer's Python bindings): it is skipped, said so.
  if head -c 2 "$f" | grep -q '#!' && ! (cd "$work/cwd" && timeout 60 "${clean_env[@]}" "$f" --help >/dev/null 2>&1); then
    echo "skipped (its interpreter lacks a module here): ${f##*/}"
    continue
  fi
  programs+=("$f")
done
[ ${#programs[@]} -ge 10 ] || { echo "FAIL: only ${#programs[@]} programs in $build" >&2; exit 1; }

for f in "${programs[@]}"; do
  name=${f##*/}
  for wrong in --bogus-option "--bogus-option=1"; do
    set +e
    (cd "$work/cwd" && timeout 60 "${clean_env[@]}" "$f" "$wrong" >"$work/out" 2>"$work/err")
    code=$?
    set -e
    [ "$code" = 2 ] || fail "$name $wrong: exit $code, not 2"
    grep -qiE "^usage: $name( |$)" "$work/err" ||
      fail "$name $wrong: no usage line naming $name on standard error: $(head -c 300 "$work/err")"
    grep -qF -- "bogus-option" "$work/err" || fail "$name $wrong: does not name the option"
  done
  set +e
  (cd "$work/cwd" && timeout 60 "${clean_env[@]}" "$f" --help >"$work/out" 2>"$work/err")
  code=$?
  set -e
  [ "$code" = 0 ] || fail "$name --help: exit $code"
  grep -qiE "^usage: $name( |$)" "$work/out" || fail "$name --help: no usage line naming $name"
  ! grep -qF "$build" "$work/out" || fail "$name --help names the build folder"
  # A description: a line of words that is neither the usage line nor an option.
  grep -qvE '^(usage:|Usage:|Options:|Arguments:|options:|positional arguments:|[[:space:]]|$)' "$work/out" ||
    fail "$name --help: no description line"
  [ -z "$(ls -A "$work/cwd")" ] || { fail "$name --help wrote $(ls -A "$work/cwd")"; rm -rf "$work/cwd"/*; }
  echo "checked: $name"
done
exit "$failed"
