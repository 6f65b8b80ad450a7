#!/bin/bash
# Installs the Debian packages a task needs, once. Usage:
#   install-packages.sh build|tests|bench|demo|windows
set -euo pipefail

build=(cmake g++ make pkg-config libcurl4-openssl-dev libssl-dev libcpp-httplib-dev libgtest-dev libgmock-dev
       libgtk-3-dev libzstd-dev curl python3)
desktop=(xvfb xdotool imagemagick fonts-wqy-microhei)
# The kill tests stop the program at chosen system calls; chattr marks files
# immutable.
killing=(strace e2fsprogs)
# The tests make a file's patches and compressed forms with zstd's command
# too, as a publisher would.
compressing=(zstd)
# The Windows program alone: mingw-w64's 32-bit compilers (C for zstd's
# decoder) and binutils, and dpkg-dev, which unpacks zstd's source package.
windows=(cmake make python3 g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix binutils-mingw-w64-i686 dpkg-dev)
# The fuzz targets: clang with libFuzzer and the sanitizers' runtimes.
fuzzing=(clang libclang-rt-dev)
# The README's publishing path is tested through nginx, and https through
# nginx with TLS, whose test authority openssl makes and update-ca-certificates
# adds to a copy of the trust store.
publishing=(nginx openssl ca-certificates)
# bench_link compares a run over a slow link with rsync from a daemon.
syncing=(rsync)
# The demo reads the window's status line over the accessibility bus.
accessibility=(dbus at-spi2-core python3-gi gir1.2-atspi-2.0)

case "${1:?build, tests, bench, demo or windows}" in
  build) wanted=("${build[@]}") ;;
  tests) wanted=("${build[@]}" "${desktop[@]}" "${compressing[@]}" "${fuzzing[@]}" "${killing[@]}" "${publishing[@]}") ;;
  bench) wanted=("${build[@]}" "${publishing[@]}" "${syncing[@]}") ;;
  demo) wanted=("${build[@]}" "${desktop[@]}" "${accessibility[@]}") ;;
  windows) wanted=("${windows[@]}") ;;
  *) echo "unknown package set: $1" >&2; exit 2 ;;
esac

missing=()
for package in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if ((${#missing[@]})); then
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
