#!/usr/bin/env bash
# The rehearsal data root takes the edition's user permits and added accounts from the
# options of prepare-run-data, in each of the three permit schemes and back, as the files
# hold them afterwards (the tool reads them again to print them); wrong values are refused
# and change nothing.
#   prepare_run_data_users_test.sh PREPARE_RUN_DATA
set -euo pipefail
prepare=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
run() { "$prepare" --data-root "$work/root" --controller-port 27101 "$@" 2>&1; }
has() {
  grep -qxF "prepare-run-data: $2" <<<"$1" || { printf '%s\n' "$1" >&2; fail "no line: $2"; }
}

out=$(run) || fail "a plain run"
has "$out" "user permits: none, no group rights"
has "$out" "account Operator: normal user, wall groups 1,2,3,4"

for scheme in OrvaskUserPermit MinUserPermit none; do
  out=$(run --user-permits "$scheme" --group-rights --user Desk:super:2:pw:x \
            --user Floor:normal:1,2 --user Hall:normal) || fail "$scheme"
  has "$out" "user permits: $scheme, group rights"
  has "$out" "account Desk: super user, wall groups 2"
  has "$out" "account Floor: normal user, wall groups 1,2"
  has "$out" "account Hall: normal user, wall groups 1,2,3,4"
done
# An account given again takes the new level and groups; without --group-rights the edition
# has none.
out=$(run --user-permits MinUserPermit --user Desk:normal:all) || fail "again"
has "$out" "user permits: MinUserPermit, no group rights"
has "$out" "account Desk: normal user, wall groups 1,2,3,4"
[ "$(grep -c "account Desk:" <<<"$out")" = 1 ] || fail "Desk twice: $out"

# Refused values name what is wrong and leave the files as they were.
for bad in "--user-permits Orvask" "--user Desk" "--user Desk:boss" "--user Desk:super:5" \
           "--user :super" "--group-rights"; do
  # shellcheck disable=SC2086
  if out=$(run $bad); then fail "accepted: $bad"; fi
  grep -q "needs" <<<"$out" || fail "no reason for $bad: $out"
done
out=$(run) || fail "a plain run after the refusals"
has "$out" "user permits: MinUserPermit, no group rights"
has "$out" "account Desk: normal user, wall groups 1,2,3,4"
echo "prepare-run-data users: ok"
