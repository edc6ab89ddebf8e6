#!/usr/bin/env bash
# Builds the Debian packages of the console into build-package/ (or $VX_PACKAGE_BUILD_DIR):
# videowall-console_<version>_<arch>.deb (the console) and videowall-console-tools_... (the
# device emulators), then checks them with lintian, which must report no error and no warning.
#   scripts/package.sh
#   apt install ./build-package/videowall-console_5.00_amd64.deb
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh --packaging
build_dir=${VX_PACKAGE_BUILD_DIR:-build-package}
# An optimised build without tests or benchmarks; CPack strips the programs it packs.
VX_BUILD_DIR=$build_dir scripts/build.sh -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVX_BUILD_TESTS=OFF \
  -DVX_BUILD_BENCH=OFF -DVX_SANITIZE=OFF
rm -f "$build_dir"/*.deb
(cd "$build_dir" && cpack -G DEB)
shopt -s nullglob
packages=("$build_dir"/*.deb)
[ ${#packages[@]} -gt 0 ] || { echo "package.sh: cpack made no package" >&2; exit 1; }
# Every program in the binary folder has its manual page: lintian warns of none.
lintian --fail-on error,warning "${packages[@]}"
printf 'Made:\n'
printf '  %s\n' "${packages[@]}"
