"""The pieces every tool that builds databases shares: where the schema scripts and the engine root
are, the engine's environment, and running a UTF-8 script through isql-fb as CP932."""

import os
import subprocess

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
SCHEMA = os.path.join(ROOT, "schema")
BUILD_FIREBIRD_ROOT = os.path.join(ROOT, "build", "firebird")
DB_USER, DB_PASSWORD = "CORVEL", "tamrox"


class BuildError(Exception):
    pass


# ---------------------------------------------------------------- text and files

def cp932(text):
    # Python's "cp932" is the Windows code page (never "shift_jis", which maps ～ and － differently).
    return text.encode("cp932")


def q(text):
    return "'" + text.replace("'", "''") + "'"


def write_file(path, data):
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, path)


def schema(name):
    with open(os.path.join(SCHEMA, name), encoding="utf-8") as f:
        return f.read()


# ---------------------------------------------------------------- engine

def firebird_root():
    """The engine root to build with: FIREBIRD, else the build's own root. The schema declares the
    routines of the project's UDR module, which only the project's roots hold."""
    for root in (os.environ.get("FIREBIRD", ""), BUILD_FIREBIRD_ROOT):
        if root and os.path.isfile(os.path.join(root, "firebird.conf")):
            return os.path.abspath(root)
    raise BuildError("no Firebird root with the project's UDR module: build the project first "
                     "(it makes %s) or set FIREBIRD" % BUILD_FIREBIRD_ROOT)


def engine_env(workdir):
    env = dict(os.environ)
    root = firebird_root()
    env["FIREBIRD"] = root
    lock = env.get("FIREBIRD_LOCK") if os.environ.get("FIREBIRD") == root else ""
    lock = lock or os.path.join(root, "lock")
    os.makedirs(lock, exist_ok=True)
    env["FIREBIRD_LOCK"] = lock
    env["ISC_USER"] = DB_USER
    env["ISC_PASSWORD"] = DB_PASSWORD
    return env


def run_isql(script_text, script_path, env):
    """Runs a UTF-8 script as CP932 with the SJIS_0208 connection character set; any error line fails."""
    write_file(script_path, cp932(script_text))
    isql = os.environ.get("ZR_ISQL", "isql-fb")
    p = subprocess.run([isql, "-q", "-ch", "SJIS_0208", "-b", "-i", script_path], env=env,
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    err = p.stderr.decode("cp932", "replace").strip()
    if p.returncode != 0 or err:
        raise BuildError("%s: %s" % (os.path.basename(script_path), err or "isql-fb exit %d" % p.returncode))
