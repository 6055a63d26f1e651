#!/usr/bin/env bash
# Services the tests need, for one build directory:
#   tools/test-services.sh start <builddir>   start a private Firebird server, the network fakes and a
#                                             private print scheduler
#   tools/test-services.sh stop <builddir>    stop them
# A list of services after the folder ("firebird", "net", "cups") limits the action to those.
# The server runs from <builddir>/fbserver (own firebird.conf, port, security database and lock folder),
# listens on 127.0.0.1 only and never touches the packaged service. Users: SYSDBA/masterkey and
# CORVEL/tamrox. The tests read how to reach it from <builddir>/fbserver.env.
# Never as root: a start by root runs the server as zarumi-test (the system user tools/setup.sh makes),
# which owns that folder and nothing else, so no request can reach a file of the machine; a start by
# any other user runs it as that user. Its data and work roots are group-shared (setgid, group
# zarumi-test) for the tests, which then write with umask 002 and hand the folders they make for the
# server to that group (tests/common/test_server_user.h); fbserver.env names the user. When that user
# cannot reach the build folder, <builddir>/fbserver links to a /tmp/zarumi-fb.* folder instead.
# The network fakes (tools/netfakes.py: FTP, HTTPS with the membership service, and the refusal listeners) run from
# <builddir>/netfakes, on 127.0.0.1 only; their ports, CA file, state and log files are in
# <builddir>/netfakes.env. Started by root they run as the test server's user, which owns that folder
# (group-shared and setgid, as the server's roots are) and nothing else; when that user cannot reach the
# build folder, <builddir>/netfakes links to a /tmp/zarumi-net.* folder instead.
# The print scheduler (cupsd) runs from <builddir>/cups with its own configuration, spool, state and log
# folders, on 127.0.0.1 only and never as root (started by root it runs as "nobody"; when nobody cannot
# reach the build folder, <builddir>/cups links to a /tmp/zarumi-cups.* folder instead). Its one queue,
# "zarumi-raw", is raw: tools/cups-folder-backend puts each job's data unchanged into <builddir>/cups/out
# as "<job id>.prn". The tests read CUPS_SERVER, the queue, that folder and the scheduler's page log
# (one line per finished job with its number and name) from <builddir>/cups.env. Without
# cupsd (package cups-daemon, installed by tools/setup.sh) the other services still start and the tests
# that need the scheduler fail.
set -euo pipefail

usage() { echo "usage: $0 start|stop <builddir> [firebird|net|cups]..." >&2; exit 2; }
[ $# -ge 2 ] || usage
action=$1
mkdir -p "$2"
build=$(cd "$2" && pwd)
shift 2
# Which services (default: all of them).
want_fb=1 want_net=1 want_cups=1
if [ $# -gt 0 ]; then
  want_fb=0 want_net=0 want_cups=0
  for s in "$@"; do
    case "$s" in firebird) want_fb=1 ;; net) want_net=1 ;; cups) want_cups=1 ;; *) usage ;; esac
  done
fi
root=$build/fbserver
fbuser=zarumi-test
fbrun=()
pidfile=$root/server.pid
envfile=$build/fbserver.env
netdir=$build/netfakes
netpidfile=$netdir/fakes.pid
netenvfile=$build/netfakes.env
cupsdir=$build/cups
cupspidfile=$cupsdir/cupsd.pid
cupsenvfile=$build/cups.env
cupsqueue=zarumi-raw
tools=$(cd "$(dirname "$0")" && pwd)
# The server writes with the disk's syncs left out where libeatmydata is installed, as the test processes
# do (tests/CMakeLists.txt says why).
nosync=$(ls /usr/lib/*-linux-gnu/libeatmydata.so /usr/lib64/libeatmydata.so 2>/dev/null | head -1 || true)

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

# The server's folder when it lies outside the build folder (see above).
remove_away_root() {
  if [ -L "$build/fbserver" ]; then
    local away
    away=$(readlink "$build/fbserver")
    case "$away" in /tmp/zarumi-fb.*) rm -rf "$away" ;; esac
    rm -f "$build/fbserver"
  fi
  root=$build/fbserver
}

stop_server() {
  if server_alive; then
    local pid
    pid=$(cat "$pidfile")
    kill "$pid"
    for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$pid" 2>/dev/null && kill -9 "$pid"
  elif [ -f "$envfile" ]; then
    report_server_death
  fi
  rm -f "$pidfile" "$envfile"
  remove_away_root
}

# A server that is gone before its stop died under the tests: say so, with what it left.
report_server_death() {
  echo "test-services: the Firebird server of $build died while the tests ran" >&2
  tail -n 20 "$root/server.out" >&2 2>/dev/null
  local core
  for core in "$root"/core*; do
    [ -f "$core" ] || continue
    echo "test-services: its core file $core" >&2
    command -v gdb >/dev/null &&
      timeout 300 gdb -batch -ex "bt 40" -ex "info sharedlibrary" -ex "thread apply all bt 20" \
        /usr/sbin/firebird "$core" 2>/dev/null | grep -E '^(Thread|#|0x|From)' | head -n 400 >&2
  done
}

make_root() {
  local engine=$1 port=$2
  remove_away_root
  rm -rf "$root"
  mkdir -p "$root"
  if [ "$(id -u)" -eq 0 ]; then
    getent passwd "$fbuser" >/dev/null ||
      { echo "test-services: no user $fbuser for the test server (run tools/setup.sh); it never runs as root" >&2; return 1; }
    fbrun=(setpriv --reuid="$fbuser" --regid="$fbuser" --clear-groups)
    chown "$fbuser:$fbuser" "$root"
    if ! "${fbrun[@]}" test -w "$root"; then
      # A build folder inside a private one (root's home): the server's folder goes to /tmp.
      local away
      away=$(mktemp -d /tmp/zarumi-fb.XXXXXX)
      rm -rf "$root"
      ln -s "$away" "$root"
      root=$away
      chmod 755 "$root"
      chown "$fbuser:$fbuser" "$root"
      "${fbrun[@]}" test -w "$root" ||
        { echo "test-services: $fbuser cannot reach $root" >&2; return 1; }
    fi
  fi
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
# The embedded engine's cache for a database that names none (the server's own default is eight times
# as large): every open of such a database allocates and every last close frees it, a good part of
# what each of the tests' thousands of attachments costs; what the tests check never depends on it.
DefaultDbCachePages = 256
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
  if [ ${#fbrun[@]} -gt 0 ]; then
    # Only the lock folder and the roots are the server's; its configuration and modules stay root's.
    chown "$fbuser:$fbuser" "$root/lock" "$root/files" "$root/files/data" "$root/files/work"
    chmod 2775 "$root/files/data" "$root/files/work"
  fi
}

# As the server's user: the security database and the lock files are the server's own.
isql_root() { FIREBIRD=$root FIREBIRD_LOCK=$root/lock ISC_USER=SYSDBA ISC_PASSWORD= "${fbrun[@]}" /usr/bin/isql-fb -q "$@"; }

# Whether process $2 holds the socket that listens on 127.0.0.1:$1.
listens_on() {
  local inode
  inode=$(awk -v at="$(printf '0100007F:%04X' "$1")" '$2 == at && $4 == "0A" { print $10; exit }' /proc/net/tcp)
  [ -n "$inode" ] && ls -l "/proc/$2/fd" 2>/dev/null | grep -q "socket:\[$inode\]"
}

# Starts the server on a port: 0 when it listens there, 2 when another process took that port first,
# 1 on any other failure.
launch_server() {
  local engine=$1 port=$2
  make_root "$engine" "$port" || return 1

  isql_root <<SQL >/dev/null
CREATE DATABASE '$root/security3.fdb' USER 'SYSDBA';
SQL
  isql_root "$root/security3.fdb" <<SQL >/dev/null
CREATE USER SYSDBA PASSWORD 'masterkey';
CREATE USER CORVEL PASSWORD 'tamrox';
GRANT CREATE DATABASE TO USER CORVEL;
COMMIT;
SQL

  # From its own folder with core dumps allowed: a crash under the tests leaves its core there.
  # Files it makes are group-writable, as the tests' own are (both share the roots' group).
  (cd "$root" && ulimit -c unlimited 2>/dev/null
   umask 002
   if [ -n "$nosync" ]; then export LD_PRELOAD=$nosync; fi
   FIREBIRD=$root FIREBIRD_LOCK=$root/lock exec setsid "${fbrun[@]}" /usr/sbin/firebird </dev/null >"$root/server.out" 2>&1) &
  echo $! > "$pidfile"
  for _ in $(seq 100); do
    if port_busy "$port"; then
      listens_on "$port" "$(cat "$pidfile")" && return 0
      return 2
    fi
    # Only a process that is gone has failed: just after the start it may not be the server yet.
    kill -0 "$(cat "$pidfile")" 2>/dev/null ||
      { echo "test-services: Firebird server exited:" >&2; cat "$root/server.out" >&2; return 1; }
    sleep 0.1
  done
  echo "test-services: Firebird server not listening on $port" >&2
  return 1
}

start_server() {
  stop_server
  local engine port rc
  engine=$(engine_dir)
  case "$(basename "$build")" in *asan*) port=3052 ;; *) port=3051 ;; esac
  # Several checkouts, and tests with servers of their own, may start servers at once: take the next
  # free port, and another one when a server started beside this one took it first. A test that finds
  # another's server under its host would stop or kill the wrong one.
  for _ in $(seq 20); do
    while port_busy "$port"; do port=$((port + 10)); done
    rc=0
    launch_server "$engine" "$port" || rc=$?
    [ $rc -eq 2 ] || break
    stop_server
    port=$((port + 10))
  done
  [ $rc -eq 0 ] || { stop_server; return 1; }
  printf 'ZR_FB_SERVER=localhost/%s\nZR_FB_SERVER_DATA=%s\nZR_FB_SERVER_WORK=%s\n' \
    "$port" "$root/files/data" "$root/files/work" > "$envfile"
  [ ${#fbrun[@]} -gt 0 ] && printf 'ZR_FB_SERVER_USER=%s\n' "$fbuser" >> "$envfile"
  echo "test-services: Firebird server on 127.0.0.1:$port (pid $(cat "$pidfile"), user $(id -un "$(stat -c %u /proc/"$(cat "$pidfile")")" 2>/dev/null || echo ?))" >&2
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
  remove_away_netdir
}

# The fakes' folder when it lies outside the build folder (see start_netfakes).
remove_away_netdir() {
  if [ -L "$netdir" ]; then
    local away
    away=$(readlink "$netdir")
    case "$away" in /tmp/zarumi-net.*) rm -rf "$away" ;; esac
    rm -f "$netdir"
  fi
}

start_netfakes() {
  stop_netfakes
  rm -rf "$netdir"
  mkdir -p "$netdir"
  local place=$netdir netrun=()
  if [ "$(id -u)" -eq 0 ]; then
    # Never as root: the test server's user owns the fakes' folder (group-shared and setgid, so that
    # what the tests make in it, with umask 002, stays the fakes' to change) and nothing else.
    getent passwd "$fbuser" >/dev/null ||
      { echo "test-services: no user $fbuser for the network fakes (run tools/setup.sh); they never run as root" >&2; return 1; }
    netrun=(setpriv --reuid="$fbuser" --regid="$fbuser" --clear-groups)
    chown "$fbuser:$fbuser" "$netdir"
    chmod 2775 "$netdir"
    if ! "${netrun[@]}" test -w "$netdir"; then
      # A build folder inside a private one (root's home): the fakes' folder goes to /tmp.
      place=$(mktemp -d /tmp/zarumi-net.XXXXXX)
      rm -rf "$netdir"
      ln -s "$place" "$netdir"
      chown "$fbuser:$fbuser" "$place"
      chmod 2775 "$place"
      "${netrun[@]}" test -w "$place" ||
        { echo "test-services: $fbuser cannot reach $place" >&2; remove_away_netdir; return 1; }
    fi
  fi
  # The Debian interpreter: a python3 earlier on PATH may not see the packaged pyftpdlib. Root's
  # runtime folder is not the fakes' user's: their port locks go below /tmp then.
  (umask 002
   [ ${#netrun[@]} -gt 0 ] && unset XDG_RUNTIME_DIR
   exec setsid "${netrun[@]}" /usr/bin/python3 "$tools/netfakes.py" --dir "$place" </dev/null >"$netdir/fakes.out" 2>&1) &
  echo $! > "$netpidfile"
  for _ in $(seq 200); do
    [ -f "$netdir/ready" ] && break
    kill -0 "$(cat "$netpidfile")" 2>/dev/null ||
      { echo "test-services: network fakes exited:" >&2; cat "$netdir/fakes.out" >&2; return 1; }
    sleep 0.05
  done
  [ -f "$netdir/ready" ] || { echo "test-services: network fakes not ready" >&2; stop_netfakes; return 1; }
  cp "$netdir/ready" "$netenvfile.tmp" && mv "$netenvfile.tmp" "$netenvfile"
  echo "test-services: network fakes (pid $(cat "$netpidfile"), user $(id -un "$(stat -c %u /proc/"$(cat "$netpidfile")")" 2>/dev/null || echo ?)), see $netenvfile" >&2
}

cupsd_alive() {
  [ -f "$cupspidfile" ] || return 1
  local pid
  pid=$(cat "$cupspidfile")
  [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null && [ "$(readlink "/proc/$pid/exe" 2>/dev/null)" = /usr/sbin/cupsd ]
}

# cupsd leads its own process group: a backend still running goes with it.
stop_cupsd() {
  if cupsd_alive; then
    local pid
    pid=$(cat "$cupspidfile")
    kill -- "-$pid" 2>/dev/null || kill "$pid"
    for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
    kill -0 "$pid" 2>/dev/null && kill -9 -- "-$pid" 2>/dev/null
    for _ in $(seq 40); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
  fi
  rm -f "$cupspidfile" "$cupsenvfile"
  if [ -L "$cupsdir" ]; then
    local away
    away=$(readlink "$cupsdir")
    case "$away" in /tmp/zarumi-cups.*) rm -rf "$away" ;; esac
    rm -f "$cupsdir"
  fi
}

make_cups_root() {
  local port=$1 d
  rm -rf "$cupsdir"
  for d in conf spool spool/tmp cache run log out bin/backend; do mkdir -p "$cupsdir/$d"; done
  # Backends start through the scheduler's helper, so the helpers' folder is the installed one.
  ln -s /usr/lib/cups/daemon "$cupsdir/bin/daemon"
  cp "$tools/cups-folder-backend" "$cupsdir/bin/backend/folder"
  chmod 755 "$cupsdir/bin/backend/folder"
  cat > "$cupsdir/conf/cups-files.conf" <<CONF
# Private print scheduler of the tests.
ServerRoot $cupsdir/conf
ServerBin $cupsdir/bin
RequestRoot $cupsdir/spool
TempDir $cupsdir/spool/tmp
CacheDir $cupsdir/cache
StateDir $cupsdir/run
AccessLog $cupsdir/log/access_log
ErrorLog $cupsdir/log/error_log
PageLog $cupsdir/log/page_log
Printcap $cupsdir/run/printcap
CONF
  cat > "$cupsdir/conf/cupsd.conf" <<CONF
Listen 127.0.0.1:$port
Browsing No
WebInterface No
LogLevel info
MaxLogSize 0
PreserveJobHistory Yes
PreserveJobFiles No
<Location />
  Order allow,deny
  Allow 127.0.0.1
</Location>
CONF
  # A failing backend aborts its job instead of holding it for a retry the tests would wait on.
  cat > "$cupsdir/conf/printers.conf" <<CONF
<Printer $cupsqueue>
Info Raw queue of the tests
DeviceURI folder://$cupsdir/out
State Idle
Accepting Yes
Shared No
JobSheets none none
ErrorPolicy abort-job
</Printer>
CONF
}

start_cupsd() {
  stop_cupsd
  if [ ! -x /usr/sbin/cupsd ]; then
    echo "test-services: no print scheduler (/usr/sbin/cupsd; tools/setup.sh installs cups-daemon)," \
         "the tests labelled cups will fail" >&2
    return 0
  fi
  local port runas=()
  case "$(basename "$build")" in *asan*) port=6632 ;; *) port=6631 ;; esac
  while port_busy "$port"; do port=$((port + 10)); done
  make_cups_root "$port"
  if [ "$(id -u)" -eq 0 ]; then
    # Never a root scheduler: "nobody" owns the folder and must reach it.
    chown -R nobody:nogroup "$cupsdir"
    runas=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
    if ! "${runas[@]}" test -w "$cupsdir/out"; then
      # A build folder inside a private one (root's home): the folders go to a temporary folder of
      # their own, linked from the build folder; the configuration names the real place.
      local away
      away=$(mktemp -d /tmp/zarumi-cups.XXXXXX)
      rm -rf "$cupsdir"
      ln -s "$away" "$cupsdir"
      cupsdir=$away
      make_cups_root "$port"
      chown -R nobody:nogroup "$cupsdir"
      if ! "${runas[@]}" test -w "$cupsdir/out"; then
        echo "test-services: the print scheduler would run as nobody, who cannot reach $cupsdir;" \
             "the tests labelled cups will fail" >&2
        return 0
      fi
    fi
  fi
  setsid "${runas[@]}" /usr/sbin/cupsd -f -c "$cupsdir/conf/cupsd.conf" -s "$cupsdir/conf/cups-files.conf" \
    </dev/null >"$cupsdir/log/cupsd.out" 2>&1 &
  echo $! > "$cupspidfile"
  for _ in $(seq 200); do
    port_busy "$port" && break
    kill -0 "$(cat "$cupspidfile")" 2>/dev/null ||
      { echo "test-services: print scheduler exited:" >&2; cat "$cupsdir/log/cupsd.out" "$cupsdir/log/error_log" >&2 2>/dev/null; rm -f "$cupspidfile"; return 0; }
    sleep 0.05
  done
  if ! port_busy "$port"; then
    echo "test-services: print scheduler not listening on $port" >&2
    stop_cupsd
    return 0
  fi
  printf 'CUPS_SERVER=127.0.0.1:%s\nZR_CUPS_QUEUE=%s\nZR_CUPS_OUT=%s\nZR_CUPS_PAGE_LOG=%s\n' \
    "$port" "$cupsqueue" "$cupsdir/out" "$cupsdir/log/page_log" \
    > "$cupsenvfile.tmp" && mv "$cupsenvfile.tmp" "$cupsenvfile"
  echo "test-services: print scheduler on 127.0.0.1:$port (pid $(cat "$cupspidfile")), queue $cupsqueue" >&2
}

case "$action" in
  start)
    if [ $want_net -eq 1 ]; then stop_netfakes; fi
    if [ $want_fb -eq 1 ]; then start_server; fi
    if [ $want_net -eq 1 ]; then start_netfakes; fi
    if [ $want_cups -eq 1 ]; then start_cupsd; fi ;;
  stop)
    if [ $want_cups -eq 1 ]; then stop_cupsd; fi
    if [ $want_net -eq 1 ]; then stop_netfakes; fi
    if [ $want_fb -eq 1 ]; then stop_server; fi ;;
  *) usage ;;
esac
