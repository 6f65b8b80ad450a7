#!/bin/bash
# Runs a command that trusts the test authority as a Debian machine does
# once it has been added: in a mount namespace of its own, where
# /etc/ssl/certs is the store that https-servers.sh made anew with it. The
# machine's own store stays as it is. Needs root, as the tests do.
#
#   with-test-authority.sh DIR COMMAND...
set -euo pipefail
dir=${1:?directory of https-servers.sh}
shift
[[ -s $dir/etc-ssl-certs/ca-certificates.crt ]] || { echo "with-test-authority: no store in $dir" >&2; exit 2; }
exec unshare --mount --propagation private -- bash -c 'mount --bind "$0/etc-ssl-certs" /etc/ssl/certs && exec "$@"' \
  "$dir" "$@"
