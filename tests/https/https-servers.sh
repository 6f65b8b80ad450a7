#!/bin/bash
# nginx with TLS in front of a test's own HTTP server, one port for each
# way a server certificate can be right or wrong, with a test authority and
# certificates made here at each start (never kept: they live in DIR, which
# stop removes).
#
#   https-servers.sh start DIR UPSTREAM_PORT FIRST_PORT
#   https-servers.sh stop DIR
#
# Every server answers as the test's server on 127.0.0.1:UPSTREAM_PORT does,
# through a proxy, and is reached as "localhost":
#   FIRST_PORT      a certificate for localhost from the test authority
#   FIRST_PORT + 1  one for localhost from an authority nobody trusts
#   FIRST_PORT + 2  one from the test authority for another host name
#   FIRST_PORT + 3  one for localhost from the test authority, expired
#   FIRST_PORT + 4  the first's certificate, and every answer a redirect to
#                   the same path over plain http, on UPSTREAM_PORT
# DIR/authority.pem is the test authority, for a client to trust: as a
# Debian machine adds an authority, DIR/etc-ssl-certs is the system's
# /etc/ssl/certs made anew with it (update-ca-certificates), for a test to
# mount in place of the real one (with-test-authority.sh).
set -euo pipefail

action=${1:?start or stop}
dir=${2:?directory}

stop() {
  if [[ -f $dir/nginx/nginx.pid ]]; then
    local pid
    pid=$(cat "$dir/nginx/nginx.pid")
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  fi
  rm -rf "$dir"
}

# A certificate NAME.pem (key NAME.key) for SUBJECT_ALT_NAME, signed by
# AUTHORITY, valid from START to END (YYMMDDHHMMSSZ).
certificate() {
  local name=$1 altName=$2 authority=$3 start=$4 end=$5
  openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout "$name.key" -out "$name.csr" \
    -subj "/CN=${altName#DNS:}" 2>/dev/null
  cat >"$name.cnf" <<CNF
[ca]
default_ca = authority
[authority]
database = $authority.index
unique_subject = no
new_certs_dir = .
serial = $authority.serial
default_md = sha256
policy = anything
copy_extensions = none
x509_extensions = server
[anything]
commonName = supplied
[server]
subjectAltName = $altName
basicConstraints = CA:FALSE
keyUsage = critical, digitalSignature
extendedKeyUsage = serverAuth
CNF
  openssl ca -batch -notext -config "$name.cnf" -cert "$authority.pem" -keyfile "$authority.key" \
    -startdate "$start" -enddate "$end" -in "$name.csr" -out "$name.pem" 2>/dev/null
}

authority() {
  local name=$1 subject=$2
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout "$name.key" -out "$name.pem" \
    -days 2 -subj "/CN=$subject" -addext "basicConstraints=critical,CA:TRUE" \
    -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
  : >"$name.index"
  openssl rand -hex 8 >"$name.serial"
}

start() {
  local upstream=${3:?upstream port} first=${4:?first port}
  stop
  mkdir -p "$dir/nginx" "$dir/authority-to-add" "$dir/etc-ssl-certs" "$dir/no-hooks"
  cd "$dir"
  local yesterday tomorrow
  yesterday=$(date -u -d '-1 day' +%y%m%d%H%M%SZ)
  tomorrow=$(date -u -d '+1 day' +%y%m%d%H%M%SZ)
  authority authority "TAVRO test authority"
  authority stranger "An authority nobody trusts"
  certificate trusted DNS:localhost authority "$yesterday" "$tomorrow"
  certificate untrusted DNS:localhost stranger "$yesterday" "$tomorrow"
  certificate misnamed DNS:update.tavro.example authority "$yesterday" "$tomorrow"
  certificate expired DNS:localhost authority "$(date -u -d '-3 days' +%y%m%d%H%M%SZ)" "$yesterday"

  cp authority.pem authority-to-add/tavro-test-authority.crt
  update-ca-certificates --fresh --etccertsdir "$dir/etc-ssl-certs" --localcertsdir "$dir/authority-to-add" \
    --hooksdir "$dir/no-hooks" >/dev/null

  local servers="" port=$first
  for name in trusted untrusted misnamed expired; do
    servers+="server { listen 127.0.0.1:$port ssl; server_name localhost;
  ssl_certificate $dir/$name.pem; ssl_certificate_key $dir/$name.key;
  location / { proxy_pass http://127.0.0.1:$upstream; proxy_buffering off; } }
"
    port=$((port + 1))
  done
  servers+="server { listen 127.0.0.1:$port ssl; server_name localhost;
  ssl_certificate $dir/trusted.pem; ssl_certificate_key $dir/trusted.key;
  location / { return 302 http://localhost:$upstream\$request_uri; } }
"
  local temporaryPaths=""
  for kind in client_body proxy fastcgi uwsgi scgi; do
    temporaryPaths+="${kind}_temp_path $dir/nginx/$kind; "
  done
  cat >nginx/nginx.conf <<CONF
pid $dir/nginx/nginx.pid;
error_log $dir/nginx/error.log;
events { worker_connections 64; }
http {
  access_log $dir/nginx/access.log;
  $temporaryPaths
  $servers
}
CONF
  local nginx
  nginx=$(PATH=$PATH:/usr/sbin command -v nginx) || { echo "https-servers: nginx is not installed" >&2; exit 1; }
  "$nginx" -p "$dir/nginx" -e "$dir/nginx/error.log" -c "$dir/nginx/nginx.conf"
  for _ in $(seq 100); do
    [[ -s $dir/nginx/nginx.pid ]] && return
    sleep 0.1
  done
  echo "https-servers: nginx did not start: $(cat "$dir/nginx/error.log")" >&2
  exit 1
}

case "$action" in
  start) start "$@" ;;
  stop) stop ;;
  *) echo "https-servers: unknown action $action" >&2; exit 2 ;;
esac
