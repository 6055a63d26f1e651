#!/usr/bin/python3
"""Loopback stand-ins of the network peers the program talks to, for tests and manual tries.

One process serves, on 127.0.0.1 only:
  * an FTP server (pyftpdlib): users, their passwords (several per user) and faults come from a JSON
    state file that is read again at every login; homes hold the folders 01 ... 10; passive ports come
    from a fixed range of its own; every command is logged;
  * an HTTPS server whose replies are written byte for byte: routes of a JSON state file (path, query
    values, reply) first, then handlers registered in code by path and query; every raw request is
    logged;
  * the membership service's request API (/request.php?Scode=…), kept in a JSON state file of its own
    that tests write and the fake reads again, and writes back, at every request (see MEMBER SERVICE
    below for its rules); --member-state starts it from a copy of a given file instead of no IDs;
  * the cloud analysis service's two requests (/request.php?pmd=1000 and 1100), whose IDs stand in the
    HTTPS state file; the FTP password it hands out logs the ID in on the FTP server (see CLOUD ANALYSIS
    SERVICE below);
  * listeners for refusal tests: a certificate of another CA, a certificate for another host name, a
    server that offers only TLS 1.1, and one that accepts and never answers.

Every log record (both logs, JSON lines) carries "seq", one count over both, so that the order of
HTTPS requests and FTP commands shows.

It makes its own test CA with openssl at start. When everything listens it writes KEY=VALUE lines to
<dir>/ready (tools/test-services.sh turns them into <build>/netfakes.env). SIGTERM ends it.

Run with the Debian interpreter (/usr/bin/python3): pyftpdlib comes from python3-pyftpdlib.
"""

import argparse
import base64
import datetime
import fcntl
import json
import os
import signal
import socket
import socketserver
import ssl
import subprocess
import sys
import tempfile
import threading
import urllib.parse
import warnings

from pyftpdlib.authorizers import AuthenticationFailed, DummyAuthorizer
from pyftpdlib.handlers import DTPHandler, FileProducer, FTPHandler
from pyftpdlib.servers import FTPServer

HOST = "127.0.0.1"
PASSIVE_BASE = 20000     # below the kernel's ephemeral range, so kernel-chosen ports never land in it
PASSIVE_SIZE = 40
PASSIVE_SLOTS = 100

_log_lock = threading.Lock()
# One count over both logs, so that a test can tell the order of HTTPS requests and FTP commands.
_log_seq = [0]


def append_log(path, record):
    with _log_lock:
        _log_seq[0] += 1
        line = json.dumps(dict(record, seq=_log_seq[0]), ensure_ascii=False) + "\n"
        with open(path, "a", encoding="utf-8") as f:
            f.write(line)


def read_json(path, default):
    try:
        with open(path, encoding="utf-8") as f:
            return json.load(f)
    except (OSError, ValueError):
        return default


# ---------------------------------------------------------------------------------------------------
# Certificates

def openssl(*args, cwd):
    subprocess.run(["openssl", *args], cwd=cwd, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def make_ca(folder, name, subject):
    openssl("req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes",
            "-keyout", name + ".key", "-out", name + ".pem", "-days", "30", "-subj", subject,
            "-addext", "basicConstraints=critical,CA:TRUE",
            "-addext", "keyUsage=critical,keyCertSign,cRLSign", cwd=folder)


def make_server_cert(folder, name, ca, alt_names):
    with open(os.path.join(folder, name + ".ext"), "w") as f:
        f.write("basicConstraints=CA:FALSE\n"
                "keyUsage=critical,digitalSignature,keyEncipherment\n"
                "extendedKeyUsage=serverAuth\n"
                "subjectAltName=" + alt_names + "\n")
    openssl("req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes",
            "-keyout", name + ".key", "-out", name + ".csr", "-subj", "/CN=" + name, cwd=folder)
    openssl("x509", "-req", "-in", name + ".csr", "-CA", ca + ".pem", "-CAkey", ca + ".key",
            "-CAcreateserial", "-out", name + ".pem", "-days", "30", "-extfile", name + ".ext", cwd=folder)


def make_certificates(folder):
    make_ca(folder, "ca", "/CN=Zarumi Test CA")
    make_ca(folder, "otherca", "/CN=Zarumi Other Test CA")
    make_server_cert(folder, "server", "ca", "IP:127.0.0.1,DNS:localhost")
    make_server_cert(folder, "otherca-server", "otherca", "IP:127.0.0.1,DNS:localhost")
    make_server_cert(folder, "otherhost-server", "ca", "DNS:other-host.invalid")


def server_context(folder, cert, tls11_only=False):
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    if tls11_only:
        warnings.filterwarnings("ignore", category=DeprecationWarning)
        # TLS 1.1 needs security level 0 with this OpenSSL; the listener lowers its own level only.
        ctx.set_ciphers("DEFAULT:@SECLEVEL=0")
        ctx.minimum_version = ssl.TLSVersion.TLSv1_1
        ctx.maximum_version = ssl.TLSVersion.TLSv1_1
    ctx.load_cert_chain(os.path.join(folder, cert + ".pem"), os.path.join(folder, cert + ".key"))
    return ctx


# ---------------------------------------------------------------------------------------------------
# HTTPS

# What a handler may answer instead of bytes: close the connection without a reply, or keep it open
# without ever answering.
CLOSE = object()
SILENT = object()


class Held(bytes):
    """Reply bytes after which the connection stays open without another byte (a peer that stalls
    halfway, or one that never ends its line)."""


# Handlers registered in code: (path, query predicate, function(request) -> reply bytes). Later
# services add theirs with @handler("/request.php", lambda q: q.get("pmd") == "1000").
HANDLERS = []


def handler(path, accepts=lambda query: True):
    def register(function):
        HANDLERS.append((path, accepts, function))
        return function
    return register


class Request:
    def __init__(self, raw, listener):
        self.raw = raw
        self.listener = listener
        head = raw.split(b"\r\n", 1)[0].decode("latin-1")
        parts = head.split(" ")
        self.method = parts[0] if parts else ""
        target = parts[1] if len(parts) > 1 else ""
        self.path, _, query = target.partition("?")
        # Values are kept as sent (the peers send them without percent-encoding).
        self.query = {}
        for item in query.split("&") if query else []:
            key, _, value = item.partition("=")
            self.query.setdefault(key, value)


def build_reply(reply):
    """A route's reply: {"raw": text} as it stands, or status, reason, header pairs and body. With
    "raw", "filler": N adds N bytes "x" and "tail" a text after them, so that a long line costs the state
    file nothing; "hold": true keeps the connection open afterwards."""
    if "raw" in reply:
        data = reply["raw"].encode("latin-1") + b"x" * int(reply.get("filler", 0)) + \
            reply.get("tail", "").encode("latin-1")
        return Held(data) if reply.get("hold") else data
    lines = ["HTTP/1.0 %d %s" % (reply.get("status", 200), reply.get("reason", "OK"))]
    lines += ["%s: %s" % (name, value) for name, value in reply.get("headers", [])]
    return ("\r\n".join(lines) + "\r\n\r\n" + reply.get("body", "")).encode("latin-1")


def state_routes(state_path):
    return read_json(state_path, {}).get("routes", [])


def dispatch(request, state_path):
    for route in state_routes(state_path):
        if route.get("path") != request.path:
            continue
        wanted = route.get("query", {})
        if all(request.query.get(k) == v for k, v in wanted.items()):
            return build_reply(route.get("reply", {}))
    for path, accepts, function in HANDLERS:
        if path == request.path and accepts(request.query):
            return function(request)
    return b"HTTP/1.0 404 Not Found\r\n\r\n"


def read_request(conn):
    data = b""
    while b"\r\n\r\n" not in data and b"\n\n" not in data:
        chunk = conn.recv(65536)
        if not chunk:
            return data
        data += chunk
        if len(data) > 1 << 20:
            return data
    if data.startswith(b"GET /request.php?Scode=") and not data.endswith(b"\r\n\r\n\r\n"):
        # The membership requests end with one more CR LF after the empty line; it belongs in the log.
        conn.settimeout(0.5)
        try:
            data += conn.recv(65536)
        except (socket.timeout, ssl.SSLError, OSError):
            pass
        conn.settimeout(30)
    head, _, body = data.partition(b"\r\n\r\n")
    length = 0
    for line in head.split(b"\r\n")[1:]:
        name, _, value = line.partition(b":")
        if name.strip().lower() == b"content-length":
            try:
                length = int(value.strip())
            except ValueError:
                length = 0
    while len(body) < length:
        chunk = conn.recv(65536)
        if not chunk:
            break
        body += chunk
    return data


class TlsServer(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, name, context, state_path, log_path):
        self.name = name
        self.context = context
        self.state_path = state_path
        self.log_path = log_path
        super().__init__((HOST, 0), TlsHandler)


class TlsHandler(socketserver.BaseRequestHandler):
    def handle(self):
        server = self.server
        self.request.settimeout(30)
        # As a web server does: the reply is not held behind the handshake's last unacknowledged record,
        # which made every request wait out the client's delayed acknowledgement (40 ms).
        self.request.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        try:
            conn = server.context.wrap_socket(self.request, server_side=True)
        except (ssl.SSLError, OSError):
            return  # refused handshake: nothing was requested
        try:
            raw = read_request(conn)
            if not raw:
                return
            append_log(server.log_path, {"listener": server.name, "request": raw.decode("latin-1")})
            reply = dispatch(Request(raw, server.name), server.state_path)
            if reply is CLOSE:
                return
            if reply is SILENT:
                # Holds the connection without a word until the client gives up.
                conn.settimeout(120)
                while conn.recv(65536):
                    pass
                return
            conn.sendall(reply)
            if isinstance(reply, Held):
                conn.settimeout(120)
                while conn.recv(65536):
                    pass
                return
            try:
                conn.unwrap()
            except (ssl.SSLError, OSError):
                pass
        except (ssl.SSLError, OSError):
            pass
        finally:
            conn.close()


class SilentServer(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self):
        super().__init__((HOST, 0), SilentHandler)


class SilentHandler(socketserver.BaseRequestHandler):
    def handle(self):
        # Accepts, reads whatever comes and never answers, until the client gives up.
        try:
            while self.request.recv(65536):
                pass
        except OSError:
            pass


# ---------------------------------------------------------------------------------------------------
# MEMBER SERVICE: the membership service's request API on the main HTTPS listener.
#
# State file (ZR_NET_MEMBER_STATE), read again and written back under the lock file "<state>.lock" at
# every request (tests change it through the same lock):
#   {"now": "YYYY/MM/DD hh:mm:ss"            the service clock; the machine's clock when missing
#    "ids": {ID: {"relay_password": text,     the relay FTP password (the FTP fake logs ID in with it)
#                 "now": "YYYY/MM/DD hh:mm:ss", the clock for this ID's requests, when given
#                 "areas": {"1".."10": {"name", "term", "start": "YYYY/MM/DD", "end": "YYYY/MM/DD",
#                                       "send_time": "YYYY/MM/DD hh:mm:ss", "receive_time": (same form),
#                                       "password", "version": "MMmm", "share"}},
#                 "overrides": {code: {"result": "999"}      another result code (nothing changes)
#                                     {"close": true}        close without a reply
#                                     {"silent": true}       never answer
#                                     {"short": true}        result line "RESULT"
#                                     {"extra_header": true} a third header line
#                                     {"cut_after": N}}}}}   only the first N lines (line 1 = status)
# Service rules (the requests fix only what is sent and read back; these are the fake's):
#   * an ID the state does not hold answers "920"; an area number outside 01-10 "910", a name that is
#     no Base64 "930", an unknown code "900";
#   * 1720/1723/1724 list the ten areas (sTRKubn is accepted and not looked at);
#   * 1810/1820/1823 store the decoded name, term, period, password and version, set the send time to
#     "now" and clear the receive time; 1823 also sets the share state "1"; the reply's time is "now",
#     so an area lists as send time exactly the time its last registration answered, to the second;
#   * 1830 sets the receive time to "now"; 1833 sets the share state "2" and answers "now";
#   * 1730 sets the share state to fShare; 1750 and 1753 empty the area and also remove the files of
#     the area's folder in the ID's FTP home (the service cleans its relay server itself; the client
#     sends only the request).
# Replies: "HTTP/1.0 200 OK", exactly two header lines, an empty line; then line 5 on. The result line
# is 10 characters and the code; 1810/1820/1823/1830/1833 have a time on line 5 (7 characters, then
# "YYYY/MM/DD hh:mm:ss" for 1833, "YYYYMMDDhhmmss" for the others) and the result on line 6.

MEMBER_STATE = None
FTP_STATE = None
FTP_HOMES = None
RELAY_HOST = HOST
NO_TIME = "0000/00/00 00:00:00"
_member_lock = threading.Lock()


class member_state:
    """The state file, locked against the tests and the other request threads while in use."""

    def __enter__(self):
        _member_lock.acquire()
        self.lock = open(MEMBER_STATE + ".lock", "a")
        fcntl.flock(self.lock, fcntl.LOCK_EX)
        self.state = read_json(MEMBER_STATE, {})
        return self

    def save(self):
        with open(MEMBER_STATE + ".tmp", "w", encoding="utf-8") as f:
            json.dump(self.state, f, ensure_ascii=False)
        os.rename(MEMBER_STATE + ".tmp", MEMBER_STATE)

    def __exit__(self, *exc):
        fcntl.flock(self.lock, fcntl.LOCK_UN)
        self.lock.close()
        _member_lock.release()


def member_query(raw):
    """The request line's parameters, percent-decoded, first value of each name."""
    head = raw.split(b"\r\n", 1)[0].decode("latin-1")
    target = head.split(" ")[1] if " " in head else ""
    query = target.partition("?")[2]
    values = {}
    for item in query.split("&") if query else []:
        key, _, value = item.partition("=")
        values.setdefault(key, urllib.parse.unquote_to_bytes(value).decode("cp932", errors="replace"))
    return values


def service_now(state):
    text = state.get("now")
    if text:
        return datetime.datetime.strptime(text, "%Y/%m/%d %H:%M:%S")
    return datetime.datetime.now().replace(microsecond=0)


def period_of(value):
    """"YYYYMMDD0000" -> "YYYY/MM/DD"."""
    return "%s/%s/%s" % (value[0:4], value[4:6], value[6:8])


def area_lines(number, area, cloud):
    def field(label, width, value):
        return label.ljust(width - 1, "_") + "=" + value
    name = base64.b64encode(area.get("name", "").encode("cp932", errors="replace")).decode("ascii")
    lines = [
        "[AREA%02d]" % number,
        field("NAME%02d" % number, 10, name),
        field("TERM%02d" % number, 10, str(area.get("term", ""))),
        field("START%02d" % number, 11, (area["start"] + " 00:00:00") if area.get("start") else ""),
        field("END%02d" % number, 11, (area["end"] + " 00:00:00") if area.get("end") else ""),
        field("SEND%02d" % number, 10, area.get("send_time", "")),
        field("PASS%02d" % number, 10, area.get("password", "")),
        field("VERSION%02d" % number, 12, area.get("version", "")),
        field("RECV%02d" % number, 10, area.get("receive_time") or (NO_TIME if area.get("name") else "")),
    ]
    if cloud:
        lines.append(field("SHARE%02d" % number, 13, area.get("share", "")))
    return lines


def member_reply(code, result, body_before=(), body_after=(), override=None):
    override = override or {}
    headers = ["Content-Type: text/plain; charset=Shift_JIS", "Cache-Control: no-cache"]
    if override.get("extra_header"):
        headers.append("X-Served-By: zarumi-fake")
    result_line = "RESULT" if override.get("short") else "RESULTCODE" + override.get("result", result)
    lines = ["HTTP/1.0 200 OK"] + headers + [""] + list(body_before) + [result_line] + list(body_after)
    if "cut_after" in override:
        lines = lines[:int(override["cut_after"])]
    return "".join(line + "\r\n" for line in lines).encode("latin-1")


TIMED = {"1810", "1820", "1823", "1830", "1833"}


def serve_member(request):
    query = member_query(request.raw)
    code = query.get("Scode", "")
    with member_state() as st:
        state = st.state
        account = state.get("ids", {}).get(query.get("sFName", ""))
        now = service_now(account if account and account.get("now") else state)
        stamp = now.strftime("%Y/%m/%d %H:%M:%S")
        before = []
        if code in TIMED:
            before = ["SVTIME=" + (stamp if code == "1833" else now.strftime("%Y%m%d%H%M%S"))]
        if account is None:
            return member_reply(code, "920", before)
        override = account.get("overrides", {}).get(code, {})
        if override.get("close"):
            return CLOSE
        if override.get("silent"):
            return SILENT
        fails = override.get("result", "000") != "000" or override.get("short")
        areas = account.setdefault("areas", {})
        key = str(int(query["fSname"])) if query.get("fSname", "").isdigit() else None
        after = []
        if code in ("1720", "1723", "1724"):
            cloud = code != "1720"
            after = ["FTPHST=" + RELAY_HOST, "FTPPWD=" + account.get("relay_password", ""), "FTPEND"]
            for number in range(1, 11):
                after += area_lines(number, areas.get(str(number), {}), cloud)
        elif key is None or not 1 <= int(key) <= 10:
            return member_reply(code, "910", before, override=override)
        elif fails:
            pass
        elif code in ("1810", "1820", "1823"):
            try:
                name = base64.b64decode(query.get("fSg", "")).decode("cp932", errors="replace")
            except ValueError:
                return member_reply(code, "930", before, override=override)
            area = {"name": name, "term": query.get("fNe", ""), "start": period_of(query.get("fKis", "")),
                    "end": period_of(query.get("fKie", "")), "password": query.get("fPa", ""),
                    "version": query.get("fYobi", ""), "send_time": stamp, "receive_time": NO_TIME,
                    "share": areas.get(key, {}).get("share", "")}
            if code == "1823":
                area["share"] = "1"
            areas[key] = area
        elif code == "1830":
            areas.setdefault(key, {})["receive_time"] = stamp
        elif code == "1833":
            areas.setdefault(key, {})["share"] = "2"
        elif code == "1730":
            areas.setdefault(key, {})["share"] = query.get("fShare", "")
        elif code in ("1750", "1753"):
            areas.pop(key, None)
            clear_area_folder(query.get("sFName", ""), int(key))
        else:
            return member_reply(code, "900", before, override=override)
        if not fails:
            st.save()
        return member_reply(code, "000", before, after, override)


def clear_area_folder(username, number):
    """Removes the files of an ID's area folder on the FTP fake, as the service's deletion does."""
    if not FTP_HOMES:
        return
    user = read_json(FTP_STATE, {}).get("users", {}).get(username, {}) if FTP_STATE else {}
    folder = os.path.join(user.get("home") or os.path.join(FTP_HOMES, username), "%02d" % number)
    if not os.path.isdir(folder):
        return
    for name in os.listdir(folder):
        path = os.path.join(folder, name)
        if os.path.isfile(path) or os.path.islink(path):
            os.remove(path)


@handler("/request.php", lambda query: "Scode" in query)
def member_handler(request):
    return serve_member(request)


# ---------------------------------------------------------------------------------------------------
# CLOUD ANALYSIS SERVICE: /request.php?pmd=1000 and pmd=1100 on the main HTTPS listener.
#
# Its IDs stand in the HTTPS state file under "velmora" (tests change it through the state's lock):
#   {"velmora": {ID: {"password": text,          X-Pas of pmd=1000; a fresh one at every request when missing
#                     "ftp_faults": [...],       FTP faults of the login with that password (see FAULTS)
#                     "1000": {...}, "1100": {...}}}}   the reply of that request:
#                        {"status": "922"}       another X-Status ("000" when missing)
#                        {"status": null}        no X-Status header
#                        {"http": 500}           that HTTP status (the headers still follow)
#                        {"silent": true}        never answer
# Service rules (the fake's): an ID that is not listed answers X-Status "902"; pmd=1000 answers X-Add
# 127.0.0.1 and X-Pas, and registers that password for the ID with the FTP fake, which then logs the ID
# in with it (home <ftp homes>/<ID>, folders 01 ... 10); pmd=1100 answers X-Status only. fnm is taken
# percent-decoded.

VELMORA_STATE = None
_velmora_lock = threading.Lock()
_velmora_passwords = {}   # ID -> the password the last pmd=1000 answered


def velmora_reply(status, headers):
    lines = ["HTTP/1.0 %d %s" % (status, "OK" if status == 200 else "Error"), "Content-Type: text/plain"]
    lines += ["%s: %s" % header for header in headers]
    return ("\r\n".join(lines) + "\r\n\r\n").encode("latin-1")


def serve_velmora(request, mode):
    ident = urllib.parse.unquote(request.query.get("fnm", ""))
    account = read_json(VELMORA_STATE, {}).get("velmora", {}).get(ident)
    if account is None:
        return velmora_reply(200, [("X-Status", "902")])
    reply = account.get(mode, {})
    if reply.get("silent"):
        return SILENT
    headers = []
    if mode == "1000":
        password = account.get("password") or base64.b32encode(os.urandom(10)).decode("ascii").lower()
        with _velmora_lock:
            _velmora_passwords[ident] = password
        headers += [("X-Add", HOST), ("X-Pas", password)]
    status = reply.get("status", "000")
    if status is not None:
        headers.append(("X-Status", status))
    return velmora_reply(int(reply.get("http", 200)), headers)


def velmora_login(username, password):
    """The FTP user of an ID that the service gave this password, or None."""
    with _velmora_lock:
        registered = _velmora_passwords.get(username)
    if registered is None or password != registered:
        return None
    account = read_json(VELMORA_STATE, {}).get("velmora", {}).get(username, {})
    return {"passwords": [registered], "faults": account.get("ftp_faults", [])}


@handler("/request.php", lambda query: query.get("pmd") == "1000")
def velmora_announce(request):
    return serve_velmora(request, "1000")


@handler("/request.php", lambda query: query.get("pmd") == "1100")
def velmora_done(request):
    return serve_velmora(request, "1100")


# ---------------------------------------------------------------------------------------------------
# FTP

FAULTS = {"login", "cwd", "stor", "stor_cut", "truncate", "no_size", "silent", "retr_half"}


class StateAuthorizer(DummyAuthorizer):
    """Users from the state file: {"users": {name: {"passwords": [...], "faults": [...], "home": path}}}."""

    def __init__(self, state_path, homes):
        super().__init__()
        self.state_path = state_path
        self.homes = homes

    def validate_authentication(self, username, password, handler):
        user = velmora_login(username, password) or read_json(self.state_path, {}).get("users", {}).get(username)
        if user is None and MEMBER_STATE:
            # A communication ID of the membership service logs in with its relay password.
            account = read_json(MEMBER_STATE, {}).get("ids", {}).get(username)
            if account is not None:
                user = {"passwords": [account.get("relay_password", "")]}
        faults = set(user.get("faults", [])) if user else set()
        if not user or "login" in faults or password not in user.get("passwords", []):
            raise AuthenticationFailed("Authentication failed.")
        home = user.get("home") or os.path.join(self.homes, username)
        for number in range(1, 11):
            os.makedirs(os.path.join(home, "%02d" % number), exist_ok=True)
        if self.has_user(username):
            self.remove_user(username)
        self.add_user(username, "", home, perm="elradfmwMT")
        handler.zr_faults = faults


class CuttingDTPHandler(DTPHandler):
    # "stor_cut": the server drops the connection in the middle of an upload, as a server that stopped
    # would; what had arrived stays under the name stored to.
    def handle_read(self):
        super().handle_read()
        if self.receive and "stor_cut" in self.cmd_channel.zr_faults and self.tot_bytes_received > 0 \
                and self.file_obj is not None and not self.file_obj.closed:
            self.file_obj.flush()
            self._resp = None
            self.cmd_channel.close()

    handle_read_event = handle_read   # the loop calls this name, bound to the base's method there


class FaultyHandler(FTPHandler):
    zr_faults = frozenset()
    dtp_handler = CuttingDTPHandler
    log_path = None
    timeout = 120
    auth_failed_timeout = 0   # answer a refused login at once

    def pre_process_command(self, line, cmd, arg):
        user = arg if cmd == "USER" else (self.username or "")
        append_log(self.log_path, {"user": user, "command": cmd,
                                   "arg": "****" if cmd == "PASS" else (arg or "")})
        if self.authenticated and "silent" in self.zr_faults:
            return  # logged in, then never another answer
        super().pre_process_command(line, cmd, arg)

    def ftp_CWD(self, path):
        if "cwd" in self.zr_faults:
            self.respond("550 Not allowed here.")
            return
        return super().ftp_CWD(path)

    def ftp_STOR(self, file, mode="w"):
        if "stor" in self.zr_faults:
            self.respond("553 Not allowed to store here.")
            return
        return super().ftp_STOR(file, mode)

    def ftp_SIZE(self, path):
        if "no_size" in self.zr_faults:
            self.respond("502 Command not implemented.")
            return
        return super().ftp_SIZE(path)

    # "rename_keep": a rename never replaces a file that exists (a server that refuses to overwrite).
    def ftp_RNTO(self, path):
        if "rename_keep" in self.zr_faults and self._rnfr and os.path.exists(path):
            self._rnfr = None
            self.respond("553 Destination exists.")
            return
        return super().ftp_RNTO(path)

    def ftp_RETR(self, file):
        # "retr_half": the data connection carries the first half of the file and the server then reports
        # the transfer complete, as a link that broke off unnoticed would leave it.
        if "retr_half" in self.zr_faults:
            try:
                with open(file, "rb") as f:
                    data = f.read()
            except OSError as err:
                self.respond("550 %s." % err.strerror)
                return
            half = tempfile.NamedTemporaryFile()
            half.write(data[:len(data) // 2])
            half.seek(0)
            self.push_dtp_data(FileProducer(half, self._current_type), isproducer=True, file=half, cmd="RETR")
            return file
        return super().ftp_RETR(file)

    def on_file_received(self, file):
        if "truncate" in self.zr_faults:
            size = os.path.getsize(file)
            os.truncate(file, size // 2)


def claim_passive_range(lock_folder):
    """The first range whose slot lock this process gets and whose ports are all free; the lock is
    held for the life of the process, so two build folders never share a range."""
    os.makedirs(lock_folder, exist_ok=True)
    for slot in range(PASSIVE_SLOTS):
        handle = open(os.path.join(lock_folder, "passive-%d.lock" % slot), "w")
        try:
            fcntl.flock(handle, fcntl.LOCK_EX | fcntl.LOCK_NB)
        except OSError:
            handle.close()
            continue
        first = PASSIVE_BASE + slot * PASSIVE_SIZE
        ports = range(first, first + PASSIVE_SIZE)
        if all(port_free(p) for p in ports):
            return handle, ports
        handle.close()
    raise SystemExit("netfakes: no free passive port range")


def port_free(port):
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        try:
            s.bind((HOST, port))
            return True
        except OSError:
            return False


# ---------------------------------------------------------------------------------------------------

def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--dir", required=True, help="folder for certificates, state and log files")
    parser.add_argument("--member-state", metavar="FILE",
                        help="start the membership service on a copy of FILE (for example the member_state.json "
                             "that tools/build_data_root.py writes for its cloud set) instead of no IDs")
    args = parser.parse_args()
    folder = os.path.abspath(args.dir)
    os.makedirs(folder, exist_ok=True)
    ready = os.path.join(folder, "ready")
    if os.path.exists(ready):
        os.remove(ready)

    signal.signal(signal.SIGTERM, lambda *_: os._exit(0))
    signal.signal(signal.SIGINT, lambda *_: os._exit(0))

    certs = os.path.join(folder, "certs")
    os.makedirs(certs, exist_ok=True)
    make_certificates(certs)

    https_state = os.path.join(folder, "https_state.json")
    https_log = os.path.join(folder, "https_requests.log")
    ftp_state = os.path.join(folder, "ftp_state.json")
    ftp_log = os.path.join(folder, "ftp_commands.log")
    homes = os.path.join(folder, "ftp")
    os.makedirs(homes, exist_ok=True)
    member_state_path = os.path.join(folder, "member_state.json")
    global MEMBER_STATE, VELMORA_STATE, FTP_STATE, FTP_HOMES
    MEMBER_STATE = member_state_path
    FTP_STATE, FTP_HOMES = ftp_state, homes
    VELMORA_STATE = https_state
    member_initial = {"ids": {}}
    if args.member_state:
        # Read before anything listens: a file that is no state ends the start, it never serves empty.
        with open(args.member_state, encoding="utf-8") as f:
            member_initial = json.load(f)
        if not isinstance(member_initial, dict) or not isinstance(member_initial.get("ids"), dict):
            sys.exit("netfakes: %s holds no membership state (no \"ids\" object)" % args.member_state)
    for path, initial in ((https_state, {"routes": []}), (ftp_state, {"users": {}}),
                          (member_state_path, member_initial)):
        with open(path, "w", encoding="utf-8") as f:
            json.dump(initial, f)
    for path in (https_log, ftp_log):
        open(path, "w").close()
    # The state files' locks exist before any test takes one: a lock file a test made first would be
    # the test's own, which the fakes, run as a user of their own, could not open.
    for path in (https_state, ftp_state, member_state_path):
        open(path + ".lock", "a").close()

    listeners = {
        "HTTPS": TlsServer("main", server_context(certs, "server"), https_state, https_log),
        "HTTPS_OTHER_CA": TlsServer("other-ca", server_context(certs, "otherca-server"), https_state, https_log),
        "HTTPS_OTHER_HOST": TlsServer("other-host", server_context(certs, "otherhost-server"), https_state,
                                      https_log),
        "HTTPS_TLS11": TlsServer("tls11", server_context(certs, "server", tls11_only=True), https_state,
                                 https_log),
        "SILENT": SilentServer(),
    }
    for server in listeners.values():
        threading.Thread(target=server.serve_forever, daemon=True).start()

    lock_folder = os.path.join(os.environ.get("XDG_RUNTIME_DIR") or "/tmp", "zr-netfakes-%d" % os.getuid())
    lock, passive = claim_passive_range(lock_folder)
    FaultyHandler.authorizer = StateAuthorizer(ftp_state, homes)
    FaultyHandler.passive_ports = list(passive)
    FaultyHandler.log_path = ftp_log
    FaultyHandler.banner = "Zarumi test FTP server ready."
    ftp = FTPServer((HOST, 0), FaultyHandler)
    ftp_port = ftp.socket.getsockname()[1]

    values = {
        "ZR_NET_CA_FILE": os.path.join(certs, "ca.pem"),
        "ZR_NET_OTHER_CA_FILE": os.path.join(certs, "otherca.pem"),
        "ZR_NET_OTHER_HOST_NAME": "other-host.invalid",
        "ZR_NET_HTTPS_STATE": https_state,
        "ZR_NET_HTTPS_LOG": https_log,
        "ZR_NET_MEMBER_STATE": member_state_path,
        "ZR_NET_FTP_PORT": str(ftp_port),
        "ZR_NET_FTP_PASSIVE": "%d-%d" % (passive[0], passive[-1]),
        "ZR_NET_FTP_STATE": ftp_state,
        "ZR_NET_FTP_LOG": ftp_log,
        "ZR_NET_FTP_HOMES": homes,
        "ZR_NET_PID": str(os.getpid()),
    }
    for name, server in listeners.items():
        values["ZR_NET_%s_PORT" % name] = str(server.server_address[1])
    with open(ready + ".tmp", "w") as f:
        f.writelines("%s=%s\n" % item for item in values.items())
    os.rename(ready + ".tmp", ready)

    # The lock stays referenced for the life of the process.
    main.lock = lock
    ftp.serve_forever(handle_exit=False)


if __name__ == "__main__":
    main()
