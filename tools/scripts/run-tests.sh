#!/bin/bash
# Builds the program and runs every test suite: the Linux build, the same
# tests under AddressSanitizer and UndefinedBehaviorSanitizer, the fuzz
# targets for a short while each, then the Windows build under Wine.
# Installs what it needs (Debian packages, as root).
set -euo pipefail
cd "$(dirname "$0")/../.."

tools/scripts/install-packages.sh tests
jobs=$(nproc)

for preset in linux linux-sanitize; do
  echo "== $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done

echo "== fuzz"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"
ctest --preset fuzz -j "$jobs"

tools/scripts/run-windows-tests.sh
