#!/bin/bash
# Runs a Windows test program under Wine beside a native test server on
# loopback: Wine programs share the host's 127.0.0.1.
#
#   run-with-server.sh SCREENSHOT_PNG -- SERVER [ARGS...] -- TEST [ARGS...]
#
# {served} in the server's arguments stands for a fresh directory, which the
# test finds in TAVRO_E2E_SERVED_DIR. When the test asks for a screenshot
# (TAVRO_E2E_SCREENSHOT_REQUEST), the screen goes to SCREENSHOT_PNG; an empty
# SCREENSHOT_PNG takes none.
set -euo pipefail

screenshot=$1
shift
[[ ${1:-} == -- ]] || { echo "usage: $0 SCREENSHOT_PNG -- SERVER... -- TEST..." >&2; exit 2; }
shift
server=()
while (($#)) && [[ $1 != -- ]]; do server+=("$1"); shift; done
[[ ${1:-} == -- ]] || { echo "usage: $0 SCREENSHOT_PNG -- SERVER... -- TEST..." >&2; exit 2; }
shift

if [[ ! -x ${server[0]} ]]; then
  echo "run-with-server: no native test server at ${server[0]}; build the linux preset's tools first" >&2
  exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/tavro-e2e.XXXXXX")
mkdir "$work/served"
server_pid=""
cleanup() {
  [[ -n $server_pid ]] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

"${server[@]//\{served\}/$work/served}" >"$work/server.log" 2>&1 &
server_pid=$!
for _ in $(seq 100); do
  grep -q "^listening on" "$work/server.log" && break
  kill -0 "$server_pid" 2>/dev/null || { cat "$work/server.log" >&2; exit 1; }
  sleep 0.1
done

export TAVRO_E2E_SERVED_DIR="$work/served"
if [[ -n $screenshot ]]; then
  export TAVRO_E2E_SCREENSHOT_REQUEST="$work/screenshot.request"
fi

"$@" &
test_pid=$!
while kill -0 "$test_pid" 2>/dev/null; do
  if [[ -n $screenshot && -f $work/screenshot.request ]]; then
    mkdir -p "$(dirname "$screenshot")"
    import -window root "$screenshot"
    echo "screenshot: $screenshot"
    rm -f "$work/screenshot.request"
  fi
  sleep 0.2
done
wait "$test_pid"
