"""Compares the metadata of Firebird databases.

  dbschema.py extract <db>          the database's metadata, normalised, one object after another
  dbschema.py diff <a> <b>          the objects added, removed and changed from a to b (exit 1 if any)
  dbschema.py steps <a> <b> ...     the same from each argument to the next, each line led by the number
                                    of the pair ("1 added TABLE X": from a to b); each argument read once
  dbschema.py sources <a> <b>       the views, procedures, triggers and functions of both whose source
                                    texts differ, comments and blanks included (exit 1 if any)
  dbschema.py both <a> <b>          diff's lines led by "diff ", then sources' led by "sources ", each
                                    argument read once

An argument ending in ".sql" is a UTF-8 script (as the schema folder holds them) that is first built
into a scratch database (with ZR_SCHEMA_CACHE set, that folder keeps each script's extract for the
next call). The metadata comes from "isql-fb -x"; normalising drops its header, comments
and generator values, collapses whitespace outside literals, replaces the names the engine makes up
(INTEG_n, RDB$PRIMARYn, RDB$FOREIGNn, RDB$INDEX_n) by a placeholder, and sorts the statements by object
kind and name. A table (or domain) keeps its columns in order and carries the constraints added to
it, so that a changed key or delete rule names the table; a procedure or function is its last
definition (isql writes a stub first and the body later).

The source comparison keeps what the metadata comparison lets go: an object's text as the engine
stores it, comments and blanks inside it included, with only its line ends made one kind (a step's
script is written with CR LF). Two databases that agree in
metadata can still hold different texts of one procedure; this is where such drift shows.
"""

import fcntl
import hashlib
import os
import re
import subprocess
import sys
import tempfile

from zr import engine
from zr.sqlscript import statements

KIND_ORDER = ["DOMAIN", "GENERATOR", "EXCEPTION", "FUNCTION", "TABLE", "INDEX", "VIEW", "PROCEDURE",
              "TRIGGER", "GRANT", "OTHER"]
ENGINE_NAMES = [(re.compile(r"\bINTEG_\d+\b"), "INTEG_#"),
                (re.compile(r"\bRDB\$PRIMARY\d+\b"), "RDB$PRIMARY#"),
                (re.compile(r"\bRDB\$FOREIGN\d+\b"), "RDB$FOREIGN#"),
                (re.compile(r"\bRDB\$INDEX_\d+\b"), "RDB$INDEX_#")]
# A user's right to create databases lives in the server's security database, not in the database: isql
# writes it into the extract of any database reached through a server that grants it.
DROPPED = re.compile(r"^(SET SQL DIALECT|SET AUTODDL|SET NAMES|COMMIT|CREATE DATABASE|SET GENERATOR|"
                     r"ALTER SEQUENCE|ALTER GENERATOR|GRANT CREATE DATABASE)\b", re.I)


class SchemaError(Exception):
    pass


def collapse(stmt):
    """Whitespace runs outside literals become one blank; engine-made names a placeholder."""
    parts = re.split(r"('(?:[^']|'')*')", stmt)
    for k in range(0, len(parts), 2):
        parts[k] = re.sub(r"\s+", " ", parts[k])
        for pattern, placeholder in ENGINE_NAMES:
            parts[k] = pattern.sub(placeholder, parts[k])
    return "".join(parts).strip()


NAME = r'("(?:[^"]|"")+"|[A-Za-z0-9_$]+)'


def classify(stmt):
    """(kind, name, text) of a normalised statement; None for one that is dropped."""
    if DROPPED.match(stmt):
        return None
    rules = [
        (r"CREATE TABLE " + NAME, "TABLE"),
        (r"ALTER TABLE " + NAME, "TABLE+"),
        (r"CREATE (?:UNIQUE )?(?:ASC(?:ENDING)? |DESC(?:ENDING)? )?INDEX " + NAME, "INDEX"),
        (r"CREATE (?:OR ALTER )?VIEW " + NAME, "VIEW"),
        (r"CREATE (?:GENERATOR|SEQUENCE) " + NAME, "GENERATOR"),
        (r"CREATE (?:OR ALTER )?EXCEPTION " + NAME, "EXCEPTION"),
        (r"CREATE DOMAIN " + NAME, "DOMAIN"),
        (r"ALTER DOMAIN " + NAME, "DOMAIN+"),
        (r"(?:CREATE OR ALTER |CREATE |ALTER |RECREATE )PROCEDURE " + NAME, "PROCEDURE"),
        (r"(?:CREATE OR ALTER |CREATE |ALTER |RECREATE )FUNCTION " + NAME, "FUNCTION"),
        (r"DECLARE EXTERNAL FUNCTION " + NAME, "FUNCTION"),
        (r"(?:CREATE OR ALTER |CREATE |RECREATE )TRIGGER " + NAME, "TRIGGER"),
        (r"GRANT ", "GRANT"),
    ]
    for pattern, kind in rules:
        m = re.match(pattern, stmt, re.I)
        if not m:
            continue
        if kind == "GRANT":
            return kind, stmt, stmt
        name = m.group(1).upper() if not m.group(1).startswith('"') else m.group(1)
        if kind in ("PROCEDURE", "FUNCTION"):
            # Stub and body differ only in how they start: keep the definition itself.
            stmt = kind + stmt[m.end(0) - len(m.group(1)) - 1:]
        return kind, name, stmt
    return "OTHER", stmt, stmt


def normalise(text):
    """{(kind, name): text} of a script's metadata statements."""
    objects = {}
    added_parts = {}
    for raw in statements(text):
        got = classify(collapse(raw))
        if got is None:
            continue
        kind, name, stmt = got
        if kind.endswith("+"):
            added_parts.setdefault((kind[:-1], name), []).append(stmt)
            continue
        objects[(kind, name)] = stmt
    # What isql adds to a table or domain afterwards (keys, checks) belongs to that object.
    for key, parts in added_parts.items():
        objects[key] = "\n".join([objects.get(key, "")] + sorted(parts)).strip()
    return objects


SOURCE_KINDS = ("VIEW", "PROCEDURE", "TRIGGER", "FUNCTION")


def source_texts(text):
    """{(kind, name): text} of the views, procedures, triggers and functions of an extract, each the
    statement as isql writes it with its stored text, line ends made LF."""
    out = {}
    for raw, bare in zip(statements(text, keep_comments=True), statements(text)):
        got = classify(collapse(bare))
        if got is None or got[0] not in SOURCE_KINDS:
            continue
        out[(got[0], got[1])] = raw.replace("\r\n", "\n").replace("\r", "\n").strip()
    return out


def render(objects):
    order = {k: i for i, k in enumerate(KIND_ORDER)}
    lines = []
    for kind, name in sorted(objects, key=lambda key: (order.get(key[0], len(order)), key[1])):
        lines.append("-- %s %s" % (kind, name))
        lines.append(objects[(kind, name)])
    return "\n".join(lines) + "\n"


# ---------------------------------------------------------------- databases

def isql_extract(db, env):
    p = subprocess.run(["isql-fb", "-x", "-ch", "SJIS_0208", db], env=env, stdout=subprocess.PIPE,
                       stderr=subprocess.PIPE)
    if p.returncode != 0:
        raise SchemaError("%s: %s" % (db, p.stderr.decode("cp932", "replace").strip()))
    return p.stdout.decode("cp932")


def build_scratch(script, workdir, env):
    # Each argument its own database, also when both name the same script.
    db = os.path.join(workdir, "%d-%s.fdb" % (len(os.listdir(workdir)), os.path.basename(script)))
    with open(script, encoding="utf-8") as f:
        body = f.read()
    text = ("CREATE DATABASE %s DEFAULT CHARACTER SET SJIS_0208;\n" % engine.q(db) + body + "\nCOMMIT;\n")
    engine.run_isql(text, db + ".sql", env)
    return db


def script_key(script, env):
    """What a script's extract depends on: its bytes, how this tool builds and extracts it, the engine."""
    h = hashlib.sha256()
    for path in (script, os.path.abspath(__file__), os.path.abspath(engine.__file__)):
        with open(path, "rb") as f:
            h.update(f.read() + b"\0")
    isql = os.environ.get("ZR_ISQL", "isql-fb")
    version = subprocess.run(["isql-fb", "-z"], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL).stdout
    h.update(version + b"\0" + isql.encode() + b"\0" + env["FIREBIRD"].encode())
    return h.hexdigest()


def script_extract(script, workdir, env):
    """The extract of the scratch database a script builds. With ZR_SCHEMA_CACHE set (the tests set their
    database cache), it is kept there under script_key and built by one process at a time, so that a test
    run builds each script once however many of its tests compare against it."""
    cache = os.environ.get("ZR_SCHEMA_CACHE", "")
    if not cache:
        return isql_extract(build_scratch(script, workdir, env), env)
    os.makedirs(cache, exist_ok=True)
    kept = os.path.join(cache, "schema-%s.extract" % script_key(script, env)[:32])
    with open(kept + ".lock", "a") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if not os.path.isfile(kept):
            extract = isql_extract(build_scratch(script, workdir, env), env)
            engine.write_file(kept + ".part-%d" % os.getpid(), extract.encode("utf-8"))
            os.replace(kept + ".part-%d" % os.getpid(), kept)
            return extract
    with open(kept, "rb") as f:
        return f.read().decode("utf-8")


def extract_of(arg, workdir, env):
    return script_extract(arg, workdir, env) if arg.lower().endswith(".sql") else isql_extract(arg, env)


def objects_of(arg, workdir, env, texts=False):
    extract = extract_of(arg, workdir, env)
    return source_texts(extract) if texts else normalise(extract)


def differences(a, b):
    """Lines "added|removed|changed KIND NAME" from a to b, in the render order."""
    order = {k: i for i, k in enumerate(KIND_ORDER)}
    out = []
    for key in sorted(set(a) | set(b), key=lambda key: (order.get(key[0], len(order)), key[1])):
        if key not in a:
            out.append("added %s %s" % key)
        elif key not in b:
            out.append("removed %s %s" % key)
        elif a[key] != b[key]:
            out.append("changed %s %s" % key)
    return out


def usage_fits(argv):
    if len(argv) < 2:
        return False
    return {"extract": len(argv) == 2, "diff": len(argv) == 3, "sources": len(argv) == 3, "both": len(argv) == 3,
            "steps": len(argv) >= 3}.get(argv[0], False)


def main(argv):
    if not usage_fits(argv):
        sys.stderr.write(__doc__)
        return 2
    with tempfile.TemporaryDirectory(prefix="dbschema.") as work:
        try:
            env = engine.engine_env(work)
            if argv[0] == "extract":
                sys.stdout.write(render(objects_of(argv[1], work, env)))
                return 0
            if argv[0] == "diff":
                lines = differences(objects_of(argv[1], work, env), objects_of(argv[2], work, env))
            elif argv[0] == "sources":
                lines = ["%s source" % line for line in differences(objects_of(argv[1], work, env, True),
                                                                  objects_of(argv[2], work, env, True))]
            elif argv[0] == "both":
                a, b = extract_of(argv[1], work, env), extract_of(argv[2], work, env)
                lines = (["diff %s" % line for line in differences(normalise(a), normalise(b))] +
                         ["sources %s source" % line for line in differences(source_texts(a), source_texts(b))])
            else:
                # A chain of databases: each is extracted once, though it ends one pair and starts the next.
                objects = [objects_of(arg, work, env) for arg in argv[1:]]
                lines = ["%d %s" % (i + 1, line) for i in range(len(objects) - 1)
                         for line in differences(objects[i], objects[i + 1])]
        except (SchemaError, engine.BuildError) as e:
            sys.stderr.write("dbschema: %s\n" % e)
            return 2
    for line in lines:
        print(line)
    return 1 if lines else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
