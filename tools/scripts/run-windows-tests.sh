#!/bin/bash
# Builds TAVROUpdate.exe and the Windows tests with mingw-w64 and runs them
# under Wine: the platform-independent suites, the transfer operations
# against WinInet and the program end to end, with a screenshot of its done
# state (build/windows/screenshots/). The test servers are native programs
# of the linux preset, which this builds first. Installs what it needs on
# Debian, as root.
set -euo pipefail
cd "$(dirname "$0")/../.."

windows=(mingw-w64 g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix binutils-mingw-w64-i686 googletest
         wine wine32:i386 xvfb x11-utils imagemagick fonts-wqy-microhei)

install_windows_packages() {
  local missing=()
  for package in "${windows[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
  done
  ((${#missing[@]})) || return 0
  # Wine's 32-bit loader, for 32-bit programs, comes from the i386 archive.
  dpkg --print-foreign-architectures | grep -qx i386 || dpkg --add-architecture i386
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

tools/scripts/install-packages.sh build
install_windows_packages
jobs=$(nproc)

echo "== native test servers"
cmake --preset linux >/dev/null
cmake --build --preset linux -j "$jobs" --target tavro-test-server tavro-release-server tavro-fixture-server

echo "== windows"
cmake --preset windows >/dev/null
cmake --build --preset windows -j "$jobs"
ctest --preset windows -j "$jobs"
