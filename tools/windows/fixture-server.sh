#!/bin/bash
# The native fixture server (tavro-fixture-server) for the Windows tests'
# run, in the background between a start and a stop.
#
#   fixture-server.sh start PID_FILE SERVER PORT
#   fixture-server.sh stop PID_FILE
set -euo pipefail

action=${1:?start or stop}
pid_file=${2:?pid file}

case "$action" in
  start)
    server=${3:?server program} port=${4:?control port}
    if [[ ! -x $server ]]; then
      echo "fixture-server: no $server; build the linux preset's tavro-fixture-server first" >&2
      exit 1
    fi
    log="$pid_file.log"
    "$server" --port "$port" >"$log" 2>&1 </dev/null &
    echo $! >"$pid_file"
    for _ in $(seq 100); do
      grep -q "^listening on" "$log" && exit 0
      kill -0 "$(cat "$pid_file")" 2>/dev/null || { cat "$log" >&2; exit 1; }
      sleep 0.1
    done
    echo "fixture-server: $server did not start" >&2
    exit 1
    ;;
  stop)
    if [[ -f $pid_file ]]; then
      kill "$(cat "$pid_file")" 2>/dev/null || true
      rm -f "$pid_file"
    fi
    ;;
  *)
    echo "fixture-server: unknown action $action" >&2
    exit 2
    ;;
esac
