#!/bin/bash
# TAVROUpdate at work: a release server on 127.0.0.1:8089 offers 2.0.1.0
# (tools/demo/release/) to an install whose record says 2.0.0.0, and the
# program updates it. With a display you press Start yourself and close the
# window; without one the program runs under Xvfb and the demo presses Start,
# screenshots the window and reads its status line. Exits 0 when the update
# was installed. Run as root on Debian: it installs the packages it needs.
set -euo pipefail
cd "$(dirname "$0")/../.."

readonly port=8089 version=2.0.1.0
root=$(pwd)
readonly root out=$root/build/demo release=$root/tools/demo/release
readonly install=$out/install config=$out/config temp=$out/tmp
readonly program=$out/app/TAVROUpdate server=$out/tools/release_server/tavro-release-server

# wait_until SECONDS COMMAND...: true once COMMAND succeeds, tried five times a second.
wait_until() {
  local tries=$(($1 * 5))
  shift
  until "$@"; do
    ((tries-- > 0)) || return 1
    sleep 0.2
  done
}

started=()
stop_started() {
  local pid
  for pid in "${started[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap stop_started EXIT

tools/scripts/install-packages.sh demo

echo "== building into $out"
cmake -S . -B "$out" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  "-DUPDATE_ENDPOINT_URL=http://127.0.0.1:$port/index.asp?action=Auto" >/dev/null
cmake --build "$out" -j "$(nproc)" --target TAVROUpdate tavro-release-server >/dev/null

# Every run starts from the same machine state: the older version recorded,
# an empty install directory and a temporary directory of its own.
rm -rf "$install" "$config" "$temp" "$out"/*.png "$out/display"
mkdir -p "$install" "$config" "$temp"
printf '[Version]\r\nVer=2.0.0.0\r\nAuthor=TAVRO\r\n' >"$config/TAVROUpdate.ini"

"$server" --dir "$release" --version "$version" --port "$port" >"$out/server.log" 2>&1 &
started+=($!)
if ! wait_until 30 grep -q '^listening on' "$out/server.log"; then
  cat "$out/server.log" >&2
  echo "run-demo: the release server did not start" >&2
  exit 1
fi

# The program installs into its current directory, so it is started in the
# install directory. Its Windows directory is the XDG configuration directory
# and its temporary directory $TMPDIR; no_proxy keeps loopback traffic off any
# proxy.
run_env=(env -u NO_AT_BRIDGE "XDG_CONFIG_HOME=$config" "TMPDIR=$temp" "no_proxy=*")
if [[ -n ${DISPLAY:-} ]] && xdotool getdisplaygeometry >/dev/null 2>&1; then
  echo "== press Start in the TAVROUpdate window, and close it when the update is done"
  (cd "$install" && "${run_env[@]}" "$program") || true
else
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$out/display" 2>"$out/xvfb.log" &
  started+=($!)
  wait_until 30 test -s "$out/display" || { echo "run-demo: Xvfb did not start" >&2; exit 1; }
  export DISPLAY=:$(cat "$out/display")
  echo "== running TAVROUpdate on Xvfb $DISPLAY and pressing Start"
  # The status line is read over the accessibility bus, which needs a session bus.
  (cd "$install" && "${run_env[@]}" dbus-run-session -- /usr/bin/python3 "$root/tools/demo/press_start.py" \
    "$program" "$out" 2>"$out/session.log") || echo "run-demo: the run reached no end state (see $out/session.log)"
fi

installed=yes
for file in "$release"/*; do
  cmp -s "$file" "$install/${file##*/}" || installed=no
done
# The setup program starts detached, just after the end state shows.
[[ $installed == yes ]] && wait_until 10 test -s "$install/setup-ran.txt" || true

echo "== install directory $install (the program's current directory)"
ls -l "$install"
echo "== version record $config/TAVROUpdate.ini"
tr -d '\r' <"$config/TAVROUpdate.ini"
if [[ -s $install/setup-ran.txt ]]; then
  echo "== what TAVROSetUp.exe wrote"
  cat "$install/setup-ran.txt"
fi
echo "== requests the release server answered"
tail -n +2 "$out/server.log"

if [[ $installed == yes ]] && tr -d '\r' <"$config/TAVROUpdate.ini" | grep -qx "Ver=$version" &&
  [[ -s $install/setup-ran.txt ]]; then
  echo "== the update to $version is installed, and TAVROSetUp.exe ran"
  exit 0
fi
echo "== the update to $version was not installed" >&2
exit 1
