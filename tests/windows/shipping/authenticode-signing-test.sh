#!/bin/bash
# Signing the program as the README's publisher does, with a code-signing
# certificate made here for the test alone (never kept): osslsigncode signs
# a copy, and verifies it against the certificate's authority, not against
# another; the same copy with one byte of its code changed no longer
# verifies.
#
#   authenticode-signing-test.sh PROGRAM
set -euo pipefail
program=$(realpath "${1:?program}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
failures=0
fail() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }

openssl req -x509 -newkey rsa:3072 -nodes -keyout authority.key -out authority.pem -days 2 \
  -subj "/CN=TAVRO test code-signing authority" \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
openssl req -newkey rsa:3072 -nodes -keyout publisher.key -out publisher.csr -subj "/O=TAVRO/CN=TAVRO" 2>/dev/null
printf '%s\n' "basicConstraints=CA:FALSE" "keyUsage=critical,digitalSignature" "extendedKeyUsage=codeSigning" \
  >publisher.ext
openssl x509 -req -in publisher.csr -CA authority.pem -CAkey authority.key -CAcreateserial -days 2 \
  -extfile publisher.ext -out publisher.pem 2>/dev/null

# The README's command, but for the time stamp, which needs its server.
osslsigncode sign -certs publisher.pem -key publisher.key -h sha256 \
  -n "TAVRO Update" -i "https://www.tavro.example/" -in "$program" -out TAVROUpdate.exe >sign.log 2>&1 ||
  fail "signing failed: $(cat sign.log)"
cmp -s "$program" TAVROUpdate.exe && fail "the signed copy is the program unchanged"

if osslsigncode verify -CAfile authority.pem -in TAVROUpdate.exe >verify.log 2>&1; then
  grep -q "Signature verification: ok" verify.log || fail "verification passed without saying so: $(cat verify.log)"
else
  fail "the signed program does not verify: $(cat verify.log)"
fi
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout other.key -out other.pem \
  -days 2 -subj "/CN=Another authority" 2>/dev/null
osslsigncode verify -CAfile other.pem -in TAVROUpdate.exe >/dev/null 2>&1 &&
  fail "the signature verifies against another authority"

# A byte of the code, 4 KiB into the file, changed after signing.
cp TAVROUpdate.exe changed.exe
python3 - changed.exe <<'PY'
import sys
with open(sys.argv[1], "r+b") as f:
    f.seek(4096)
    byte = f.read(1)
    f.seek(4096)
    f.write(bytes([byte[0] ^ 0xFF]))
PY
osslsigncode verify -CAfile authority.pem -in changed.exe >/dev/null 2>&1 &&
  fail "a program changed after signing still verifies"

((failures == 0)) && echo "the signed program verifies; changed after signing, it does not"
exit $((failures > 0))
