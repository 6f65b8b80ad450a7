#!/bin/bash
# The program as it ships: stripped of its debug information, which lies
# beside it in the file its GNU debug link names, with the CRC the link
# holds; an address of the program reads back as its function and source
# line from that file, as a crash report's would.
#
#   split-debug-information-test.sh PROGRAM DEBUG_FILE BINUTILS_PREFIX
set -euo pipefail
program=${1:?program} debug=${2:?debug file} tools=${3:?binutils prefix, e.g. i686-w64-mingw32-}
failures=0
fail() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }

sections() { "${tools}objdump" -h "$1" | awk '$1 ~ /^[0-9]+$/ { print $2 }'; }

grep -q '^\.debug_' <(sections "$program") && fail "the program still holds debug sections: $(sections "$program" | grep '^\.debug_' | tr '\n' ' ')"
[[ -z $("${tools}nm" "$program" 2>/dev/null) ]] || fail "the program still holds its symbol table"
for section in .debug_info .debug_line; do
  grep -qx -- "$section" <(sections "$debug") || fail "the debug file has no $section"
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"${tools}objcopy" --dump-section .gnu_debuglink="$work/link" "$program" "$work/copy" 2>/dev/null || true
if [[ -s $work/link ]]; then
  read -r linked crc < <(python3 - "$work/link" "$debug" <<'PY'
import struct, sys, zlib
link = open(sys.argv[1], "rb").read()
name = link[:link.index(b"\0")].decode()
crc = struct.unpack("<I", link[-4:])[0]
print(name, "ok" if crc == zlib.crc32(open(sys.argv[2], "rb").read()) else "differs")
PY
)
  [[ $linked == "$(basename "$debug")" ]] || fail "the debug link names $linked, not $(basename "$debug")"
  [[ $crc == ok ]] || fail "the debug link's CRC is not the debug file's"
else
  fail "the program has no debug link"
fi

# The program's entry, by the debug file's symbols, and where it is written.
entry=$("${tools}nm" "$debug" | awk '$3 == "_WinMain@16" { print $1 }')
[[ -n $entry ]] || fail "the debug file has no symbol for WinMain"
if [[ -n $entry ]]; then
  where=$("${tools}addr2line" -f -e "$debug" "0x$entry" | tr '\n' ' ')
  [[ $where == "WinMain@16 "*"/platform/windows/entry/WinMain.cpp:"* ]] ||
    fail "the entry's address reads as \"$where\", not WinMain in WinMain.cpp"
fi

((failures == 0)) && echo "the program is stripped; its debug information is beside it, linked and readable"
exit $((failures > 0))
