#!/usr/bin/env bash
# Services the tests need, for one build directory:
#   tools/test-services.sh start <builddir>   start a private Firebird server and the network fakes
#   tools/test-services.sh stop <builddir>    stop them
# A list of services after the folder ("firebird", "net") limits the action to those.
# The server runs from <builddir>/fbserver (own firebird.conf, port, security database and lock folder),
# listens on 127.0.0.1 only and never touches the packaged service. Users: SYSDBA/masterkey and
# CORVEL/tamrox. The tests read how to reach it from <builddir>/fbserver.env.
# The network fakes (tools/netfakes.py: FTP, HTTPS with the membership service, and the refusal listeners) run from
# <builddir>/netfakes, on 127.0.0.1 only; their ports, CA file, state and log files are in
# <builddir>/netfakes.env.
set -euo pipefail

usage() { echo "usage: $0 start|stop <builddir> [firebird|net]..." >&2; exit 2; }
[ $# -ge 2 ] || usage
action=$1
mkdir -p "$2"
build=$(cd "$2" && pwd)
shift 2
# Which services (default: all of them).
want_fb=1 want_net=1
if [ $# -gt 0 ]; then
  want_fb=0 want_net=0
  for s in "$@"; do
    case "$s" in firebird) want_fb=1 ;; net) want_net=1 ;; *) usage ;; esac
  done
fi
root=$build/fbserver
pidfile=$root/server.pid
envfile=$build/fbserver.env
netdir=$build/netfakes
netpidfile=$netdir/fakes.pid
netenvfile=$build/netfakes.env
tools=$(cd "$(dirname "$0")" && pwd)

engine_dir() {
  local d
  for d in /usr/lib/*/firebird/3.0 /usr/lib/firebird/3.0 /opt/firebird; do
    [ -f "$d/plugins/libEngine12.so" ] && { echo "$d"; return 0; }
  done
  echo "test-services: Firebird engine not found" >&2
  return 1
}

port_busy() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

server_alive() {
  [ -f "$pidfile" ] || return 1
  local pid
  pid=$(cat "$pidfile")
  [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null && [ "$(readlink "/proc/$pid/exe" 2>/dev/null)" = /usr/sbin/firebird ]
}

stop_server() {
  if server_alive; then
    local pid
    pid=$(cat "$pidfile")
    kill "$pid"
    for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$pid" 2>/dev/null && kill -9 "$pid"
  fi
  rm -f "$pidfile" "$envfile"
}

make_root() {
  local engine=$1 port=$2
  rm -rf "$root"
  mkdir -p "$root/lock" "$root/intl"
  local e
  for e in UDF firebird.msg fbtrace.conf databases.conf; do
    [ -e "$engine/$e" ] && ln -s "$engine/$e" "$root/$e"
  done
  install_udr "$engine"
  ln -s "$engine/intl/fbintl.conf" "$root/intl/fbintl.conf"
  # The character-set module must not sit behind a symbolic link (the engine then cannot find it again).
  ln "$engine/intl/libfbintl.so" "$root/intl/libfbintl.so" 2>/dev/null || cp "$engine/intl/libfbintl.so" "$root/intl/"
  cat > "$root/firebird.conf" <<CONF
# Private server of the tests.
RemoteServicePort = $port
RemoteBindAddress = 127.0.0.1
SecurityDatabase = $root/security3.fdb
ServerMode = Super
CONF
}

# The project's UDR module (server-side file operations) from the build's own Firebird root, with
# plugins.conf pointing the UDR engine at this root's plugins/udr; the module may touch only the
# tests' data and work folders below this root.
install_udr() {
  local engine=$1 e
  mkdir -p "$root/plugins/udr" "$root/files/data" "$root/files/work"
  for e in "$engine"/plugins/*; do
    [ "$(basename "$e")" = udr ] || ln -s "$e" "$root/plugins/"
  done
  sed 's|^\([[:space:]]*path[[:space:]]*=\).*|\1 $(root)/plugins/udr|' "$engine/plugins.conf" > "$root/plugins.conf"
  [ -f "$build/firebird/plugins/udr/libzarumi_fileops.so" ] &&
    cp "$build/firebird/plugins/udr/libzarumi_fileops.so" "$root/plugins/udr/"
  printf 'DataRoot=%s\nWorkRoot=%s\n' "$root/files/data" "$root/files/work" > "$root/plugins/udr/zarumi_fileops.conf"
}

isql_root() { FIREBIRD=$root FIREBIRD_LOCK=$root/lock ISC_USER=SYSDBA ISC_PASSWORD= /usr/bin/isql-fb -q "$@"; }

start_server() {
  stop_server
  local engine port
  engine=$(engine_dir)
  case "$(basename "$build")" in *asan*) port=3052 ;; *) port=3051 ;; esac
  # Several checkouts may run their tests at once: take the next free port.
  while port_busy "$port"; do port=$((port + 10)); done
  make_root "$engine" "$port"

  isql_root <<SQL >/dev/null
CREATE DATABASE '$root/security3.fdb' USER 'SYSDBA';
SQL
  isql_root "$root/security3.fdb" <<SQL >/dev/null
CREATE USER SYSDBA PASSWORD 'masterkey';
CREATE USER CORVEL PASSWORD 'tamrox';
GRANT CREATE DATABASE TO USER CORVEL;
COMMIT;
SQL

  FIREBIRD=$root FIREBIRD_LOCK=$root/lock setsid /usr/sbin/firebird </dev/null >"$root/server.out" 2>&1 &
  echo $! > "$pidfile"
  for _ in $(seq 100); do
    port_busy "$port" && break
    # Only a process that is gone has failed: just after the start it may not be the server yet.
    kill -0 "$(cat "$pidfile")" 2>/dev/null ||
      { echo "test-services: Firebird server exited:" >&2; cat "$root/server.out" >&2; return 1; }
    sleep 0.1
  done
  port_busy "$port" || { echo "test-services: Firebird server not listening on $port" >&2; stop_server; return 1; }
  printf 'ZR_FB_SERVER=localhost/%s\nZR_FB_SERVER_DATA=%s\nZR_FB_SERVER_WORK=%s\n' \
    "$port" "$root/files/data" "$root/files/work" > "$envfile"
  echo "test-services: Firebird server on 127.0.0.1:$port (pid $(cat "$pidfile"))" >&2
}

netfakes_alive() {
  [ -f "$netpidfile" ] || return 1
  local pid
  pid=$(cat "$netpidfile")
  [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null && tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -q netfakes.py
}

stop_netfakes() {
  if netfakes_alive; then
    local pid
    pid=$(cat "$netpidfile")
    kill "$pid"
    for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
    kill -0 "$pid" 2>/dev/null && kill -9 "$pid"
  fi
  rm -f "$netpidfile" "$netenvfile"
}

start_netfakes() {
  stop_netfakes
  rm -rf "$netdir"
  mkdir -p "$netdir"
  # The Debian interpreter: a python3 earlier on PATH may not see the packaged pyftpdlib.
  setsid /usr/bin/python3 "$tools/netfakes.py" --dir "$netdir" </dev/null >"$netdir/fakes.out" 2>&1 &
  echo $! > "$netpidfile"
  for _ in $(seq 200); do
    [ -f "$netdir/ready" ] && break
    kill -0 "$(cat "$netpidfile")" 2>/dev/null ||
      { echo "test-services: network fakes exited:" >&2; cat "$netdir/fakes.out" >&2; return 1; }
    sleep 0.05
  done
  [ -f "$netdir/ready" ] || { echo "test-services: network fakes not ready" >&2; stop_netfakes; return 1; }
  cp "$netdir/ready" "$netenvfile.tmp" && mv "$netenvfile.tmp" "$netenvfile"
  echo "test-services: network fakes (pid $(cat "$netpidfile")), see $netenvfile" >&2
}

case "$action" in
  start)
    if [ $want_net -eq 1 ]; then stop_netfakes; fi
    if [ $want_fb -eq 1 ]; then start_server; fi
    if [ $want_net -eq 1 ]; then start_netfakes; fi ;;
  stop)
    if [ $want_net -eq 1 ]; then stop_netfakes; fi
    if [ $want_fb -eq 1 ]; then stop_server; fi ;;
  *) usage ;;
esac
