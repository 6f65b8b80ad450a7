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

# Debian builds cpp-httplib and zstd for Linux only. The Windows build takes
# their source packages, the same versions, kept once on the machine as
# GoogleTest's source is: cpp-httplib's single header for the tests'
# servers, and zstd's library, whose decoder CMake compiles into the
# program. apt reads the machine's own archives as source archives here,
# from lists of its own, and leaves its configuration as it is.
# fetch_source PACKAGE DIRECTORY FILE: the source package PACKAGE unpacked
# as DIRECTORY, unless DIRECTORY/FILE is there already.
fetch_source() {
  local package=$1 target=$2 marker=$3
  [[ -f $target/$marker ]] && return
  local work
  work=$(mktemp -d)
  mkdir -p "$work/lists/partial" "$work/sources.list.d"
  : >"$work/sources.list"
  for list in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [[ -f $list ]] && sed -n 's/^deb /deb-src /p' "$list" >>"$work/sources.list"
  done
  for list in /etc/apt/sources.list.d/*.sources; do
    [[ -f $list ]] && sed 's/^Types: deb$/Types: deb-src/' "$list" >"$work/sources.list.d/${list##*/}"
  done
  local options=(-qq -o "Dir::Etc::SourceList=$work/sources.list" -o "Dir::Etc::SourceParts=$work/sources.list.d"
                 -o "Dir::State::Lists=$work/lists" -o APT::Sandbox::User=root)
  apt-get "${options[@]}" update
  (cd "$work" && apt-get "${options[@]}" source "$package" >/dev/null)
  mkdir -p "${target%/*}"
  mv "$work/$package"-*/ "$target"
  rm -rf "$work"
}

tools/scripts/install-packages.sh build
install_windows_packages
fetch_source cpp-httplib /usr/local/src/cpp-httplib httplib.h
fetch_source libzstd /usr/local/src/zstd lib/zstd.h
jobs=$(nproc)

# The product alone, as the README builds it: without the tests and
# cpp-httplib.
cmake --preset windows-release >/dev/null
cmake --build --preset windows-release -j "$jobs"

cmake --preset windows >/dev/null
cmake --build --preset windows -j "$jobs"
ctest --preset windows -j "$jobs"
