#!/bin/bash
# Builds TAVROUpdate.exe, the product alone (preset windows-release), on
# Debian, as root: installs mingw-w64 and the rest the build needs, fetches
# zstd's source package once into TAVRO_ZSTD_SOURCE (default
# /usr/local/src/zstd), whose decoder the program links, and builds. Its
# arguments go to the configure, as in
#   tools/scripts/build-windows.sh -DUPDATE_PUBLIC_KEY=... -DTAVRO_PROGRAM_VERSION=2.0.3.1
set -euo pipefail
cd "$(dirname "$0")/../.."
zstd=${TAVRO_ZSTD_SOURCE:-/usr/local/src/zstd}

tools/scripts/install-packages.sh windows
tools/scripts/fetch-source.sh libzstd "$zstd" lib/zstd.h
cmake --preset windows-release -DTAVRO_ZSTD_SOURCE="$zstd" "$@"
cmake --build --preset windows-release -j "$(nproc)"
