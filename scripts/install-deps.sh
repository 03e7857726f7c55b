#!/usr/bin/env bash
# Installs the Debian packages that building and testing the bridge need.
#   install-deps.sh build   what `make run` needs: compiler, CMake, Boost, libcups
#   install-deps.sh test    all of the above plus the test tools: GoogleTest, a private
#                           CUPS server, curl, Python, the Windows cross-compiler, Wine,
#                           Chromium and Node.js
# Only missing packages are installed; `apt-get update` runs once, when needed.
set -euo pipefail

build_packages=(g++ cmake make libboost-dev libcups2-dev)
test_packages=(
  googletest libgtest-dev
  cups-daemon cups-client cups
  curl python3
  g++-mingw-w64-x86-64-posix
  wine wine64 libcups2
  chromium
)

wanted=("${build_packages[@]}")
if [ "${1:-build}" = test ]; then
  wanted+=("${test_packages[@]}")
  command -v node >/dev/null && command -v npm >/dev/null || wanted+=(nodejs npm)
fi

missing=()
for p in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
apt_install() {
  $sudo apt-get install -y -q -o DPkg::Lock::Timeout=600 --no-install-recommends "${missing[@]}"
}
echo "Installing: ${missing[*]}"
apt_install || { $sudo apt-get update -q && apt_install; }
