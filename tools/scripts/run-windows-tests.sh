#!/bin/bash
# Builds TAVROUpdate.exe alone (preset windows-release), then again with the
# Windows tests (preset windows), with mingw-w64, and runs them under Wine:
# the platform-independent suites, the transfer operations against WinInet
# and the program end to end, with a screenshot of its done state
# (build/windows/screenshots/); on the host, the program as it ships. The
# tests' HTTP servers run inside the test programs, as on Linux. Installs
# what it needs on Debian, as root, cpp-httplib's and zstd's source among
# it.
set -euo pipefail
cd "$(dirname "$0")/../.."

# Wine's BCrypt verifies ECDSA signatures through GnuTLS, which it only
# recommends. osslsigncode signs the program as a publisher does. The https
# runs go through nginx with TLS, with certificates that openssl makes.
windows=(mingw-w64 g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix binutils-mingw-w64-i686 googletest
         wine wine32:i386 libgnutls30:i386 xvfb x11-utils fonts-wqy-microhei dpkg-dev osslsigncode
         nginx openssl ca-certificates)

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
# Debian builds cpp-httplib and zstd for Linux only: their source packages,
# cpp-httplib's single header for the tests' servers, and zstd's library,
# whose decoder CMake compiles into the program.
tools/scripts/fetch-source.sh cpp-httplib /usr/local/src/cpp-httplib httplib.h
tools/scripts/fetch-source.sh libzstd /usr/local/src/zstd lib/zstd.h
jobs=$(nproc)

# The product alone, as the README builds it: without the tests and
# cpp-httplib.
tools/scripts/build-windows.sh >/dev/null

cmake --preset windows >/dev/null
cmake --build --preset windows -j "$jobs"
ctest --preset windows -j "$jobs"
