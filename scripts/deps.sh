#!/usr/bin/env bash
# Installs every Debian 12 package the build, the tests and the console need.
# Idempotent: apt-get runs only when something is missing.
set -euo pipefail

# The one list of packages: scripts/packages.list ("build" and "run" ones; with
# --packaging also those that make the Debian package).
want="build|run"
[ "${1:-}" = --packaging ] && want="build|run|pkg"
packages=()
while read -r name use _; do
  case $name in ''|'#'*) continue ;; esac
  [[ $use =~ ^($want)$ ]] && packages+=("$name")
done < "$(dirname "$0")/packages.list"

# One query for all of them: the installed ones are listed as "ii".
declare -A installed=()
while read -r state name; do
  [ "$state" = ii ] && installed[$name]=1
done < <(dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' "${packages[@]}" 2>/dev/null || true)
missing=()
for p in "${packages[@]}"; do
  if [ -z "${installed[$p]:-}" ]; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then
    SUDO=sudo
  else
    echo "Missing packages: ${missing[*]}; run this script as root." >&2
    exit 1
  fi
else
  SUDO=
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
