"""Writes the reference rows and generator values that the data-set update chain leaves for each data
kind into schema/rarev-reference.sql, the rows a fresh data set of that kind starts with
(tools/build_data_root.py loads them). The steps are the one source of these rows: this tool runs the
chain on the oldest data set of each kind and copies what it left, it never states a row itself.

    tools/reference_rows.py write [--build DIR] [--check]
                                                  runs the chain of every kind (the test binary of the
                                                  build, default build/) and writes the file; --check
                                                  compares instead (exit 1 if it differs)
    tools/reference_rows.py dump DB               the section the updated database DB gives, to stdout
    tools/reference_rows.py diff DB DATATYPE CODETYPE [DISTRIBUTOR]
                                                  the lines in which DB and the file's section of that
                                                  kind differ ("- " only in the file, "+ " only in DB);
                                                  exit 1 if any. DISTRIBUTOR 1: the data set of a
                                                  distributor's installation (default 0, an ordinary one)

A kind's section loads into a database of schema/rarev.sql whose accounts include those the rows name:
it empties each table, loads the rows with the tables' own triggers off (they would number the rows
again) and sets the generators. The kinds share most of their statements, so the file holds them once:
a common part (the statements every kind has, in their order), then per kind where its own statements
go ("-- after N": after the Nth common statement, 0 before the first) and which common ones it lacks
("-- without N M": the Nth to the Mth). read_sections() puts each kind's section together again.
"""

import argparse
import difflib
import os
import re
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

from zr import engine
from zr.generated import Output

SOURCE = engine.ROOT
OUT = os.path.join(SOURCE, "schema", "rarev-reference.sql")
HEADER = ("-- Written by tools/reference_rows.py from the data-set update chain; do not edit, run it again "
          "after a step changes these rows.")

# The tables whose rows the steps write for every data set alike (of its kind), in load order.
TABLES = ["GENKADIV", "KS_SETSWK_INIT", "CASHFMST", "CASHFMKU", "ACCTOTALNAME", "KANSA", "KANSA_ITEM", "AO_RISI",
          "TAXMST", "VELMORA_HIKAKU_COL", "VELMORA_HIKAKU", "VELMORA_YOJITUHENDOU", "KAMOKU_KOSEI_GROUP",
          "VELMORA_YOJITU_HYOKARULE"]
# The generators that number those rows.
GENERATORS = ["KSSETSWKINIT_GEN", "CASHFMST_GEN", "CASHFMKU_GEN"]

# The chain test's data set of each kind (DATATYPE, CODETYPE, distributor's installation): corporation,
# individual with general, real-estate, clinic and agricultural bookkeeping, medical corporation, a
# corporation updated in a distributor's installation (its account groups name the distributor's codes).
# The data sets the builder makes are of an ordinary installation.
KINDS = [((1, 1, 0), "corporation"), ((2, 1, 0), "general"), ((2, 2, 0), "realestate"), ((2, 3, 0), "clinic"),
         ((2, 4, 0), "agriculture"), ((3, 1, 0), "medical377"), ((1, 1, 1), "distributor")]
CHAIN_TEST = "Kinds/DatasetFullChainTest.EverySlotBringsTheSetToTheCurrentSchemaWithItsRows/"


class ReferenceError(Exception):
    pass


def isql(db, sql, env):
    p = subprocess.run(["isql-fb", "-q", "-ch", "SJIS_0208", db], input=sql.encode("cp932"), env=env,
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    err = p.stderr.decode("cp932", "replace").strip()
    if p.returncode != 0 or err:
        raise ReferenceError("%s: %s" % (db, err or "isql-fb exit %d" % p.returncode))
    return p.stdout.decode("cp932")


def queries(db, sqls, env):
    """The rows of each query, in one isql run. Every column is a text wrapped in '<' and '>' (so that
    blanks survive isql's list output) and named C0, C1 ... in order."""
    marker = "SELECT '<@>' AS C0 FROM RDB$DATABASE;\n"
    text = isql(db, "SET LIST ON;\n" + "".join(marker + s + ";\n" for s in sqls) + marker, env)
    results, rows, row = [], None, []
    for m in re.finditer(r"^C(\d+) +<(.*?)> *$", text, re.M | re.S):
        if m.group(1) == "0" and row:
            rows.append(row)
            row = []
        if m.group(1) == "0" and m.group(2) == "@":
            if rows is not None:
                results.append(rows)
            rows, row = [], []
            continue
        row.append(m.group(2))
    if len(results) != len(sqls):
        raise ReferenceError("%s: isql gave %d results for %d queries" % (db, len(results), len(sqls)))
    return results


def wrapped(expression, i):
    return "'<' || %s || '>' AS C%d" % (expression, i)


def literal(column, length, i):
    """The column's value as text after "=", or "~" for NULL (quoted by quoted(): the engine's REPLACE
    refuses some characters the column holds)."""
    return wrapped("COALESCE('=' || CAST(%s AS VARCHAR(%d)), '~')" % (column, length), i)


def quoted(value):
    """An SQL literal of literal()'s text: quoted text, which the engine converts back to the column's type,
    or NULL."""
    return "NULL" if value == "~" else "'" + value[1:].replace("'", "''") + "'"


def section(db, env):
    """The statements that give a fresh database of the current schema the reference rows of db."""
    listed = ", ".join("'%s'" % t for t in TABLES)
    cols, trig, gens = queries(db, [
        "SELECT %s, %s, %s FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME=RF.RDB$FIELD_SOURCE "
        "WHERE RF.RDB$RELATION_NAME IN (%s) ORDER BY RF.RDB$RELATION_NAME, RF.RDB$FIELD_POSITION"
        % (wrapped("TRIM(RF.RDB$RELATION_NAME)", 0), wrapped("TRIM(RF.RDB$FIELD_NAME)", 1),
           wrapped("COALESCE(F.RDB$CHARACTER_LENGTH, 0)", 2), listed),
        # The tables' own active triggers: off while the rows load, so that they keep their numbers.
        "SELECT %s FROM RDB$TRIGGERS WHERE COALESCE(RDB$SYSTEM_FLAG, 0)=0 AND COALESCE(RDB$TRIGGER_INACTIVE, 0)=0 "
        "AND RDB$RELATION_NAME IN (%s) ORDER BY RDB$TRIGGER_NAME" % (wrapped("TRIM(RDB$TRIGGER_NAME)", 0), listed),
        " UNION ALL ".join("SELECT %s, %s FROM RDB$DATABASE" % (wrapped("'%s'" % g, 0), wrapped("GEN_ID(%s, 0)" % g, 1))
                           for g in GENERATORS)], env)
    by_table = {}
    for table, name, length in cols:
        by_table.setdefault(table, []).append((name, max(40, int(length))))
    missing = [t for t in TABLES if t not in by_table]
    if missing:
        raise ReferenceError("%s: no table %s" % (db, ", ".join(missing)))
    # Each table's rows ordered by its columns in turn (the key comes first in each).
    data = queries(db, ["SELECT %s FROM %s ORDER BY %s"
                        % (", ".join(literal(c, n, i) for i, (c, n) in enumerate(by_table[t])), t,
                           ", ".join(c for c, _ in by_table[t])) for t in TABLES], env)
    out = ["ALTER TRIGGER %s INACTIVE;" % t for (t,) in trig] + ["COMMIT;"]
    out += ["DELETE FROM %s;" % t for t in reversed(TABLES)]
    for t, rows in zip(TABLES, data):
        names = ", ".join(c for c, _ in by_table[t])
        out += ["INSERT INTO %s (%s) VALUES (%s);" % (t, names, ", ".join(quoted(v) for v in r)) for r in rows]
    out += ["COMMIT;"] + ["ALTER TRIGGER %s ACTIVE;" % t for (t,) in trig]
    out += ["SET GENERATOR %s TO %s;" % (g, v) for g, v in gens] + ["COMMIT;"]
    return out


def kind_line(kind):
    return "-- kind %d %d %d" % kind


COMMON_LINE = "-- common to every kind"


def unfold(common, without, after):
    """A kind's statements: the common ones but those numbered in without, each followed by the kind's own
    that go after it (after[0] before the first)."""
    out = list(after.get(0, []))
    for number, statement in enumerate(common, 1):
        if number not in without:
            out.append(statement)
        out += after.get(number, [])
    return out


def fold(sections):
    """The file's lines after its header for [(kind, [statements])]: the statements every kind has, in
    order, then each kind's differences from them."""
    common = list(sections[0][1])
    for _kind, statements in sections[1:]:
        matcher = difflib.SequenceMatcher(None, common, statements, autojunk=False)
        common = [common[a + i] for a, _b, size in matcher.get_matching_blocks() for i in range(size)]
    if any(s.startswith("--") for _kind, statements in sections for s in statements):
        raise ReferenceError("a statement starts with a comment; the file could not tell it from its marks")
    out = [COMMON_LINE] + common
    for kind, statements in sections:
        out.append(kind_line(kind))
        without, after = set(), {}
        for tag, i1, i2, j1, j2 in difflib.SequenceMatcher(None, common, statements, autojunk=False).get_opcodes():
            if tag == "equal":
                continue
            if i2 > i1:
                out.append("-- without %d %d" % (i1 + 1, i2))
                without.update(range(i1 + 1, i2 + 1))
            if j2 > j1:
                out.append("-- after %d" % i2)
                out += statements[j1:j2]
                after[i2] = statements[j1:j2]
        if unfold(common, without, after) != statements:
            raise ReferenceError("the folded section of kind %d %d %d does not give back its statements" % kind)
    return out


def read_sections(path=OUT):
    """{(DATATYPE, CODETYPE, DISTRIBUTOR): [statements]} of the file, each kind's section put together from
    the common part and the kind's differences."""
    with open(path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    if len(lines) < 2 or lines[0] != HEADER or lines[1] != COMMON_LINE:
        raise ReferenceError("%s: not written by tools/reference_rows.py" % path)
    common, kinds, target = [], [], None
    for line in lines[2:]:
        if not line:
            continue
        kind = re.match(r"-- kind (\d+) (\d+) (\d+)$", line)
        without = re.match(r"-- without (\d+) (\d+)$", line)
        after = re.match(r"-- after (\d+)$", line)
        if kind:
            kinds.append((tuple(int(g) for g in kind.groups()), set(), {}))
            target = None
        elif without and kinds:
            kinds[-1][1].update(range(int(without.group(1)), int(without.group(2)) + 1))
        elif after and kinds:
            target = kinds[-1][2].setdefault(int(after.group(1)), [])
        elif line.startswith("--") or (kinds and target is None):
            raise ReferenceError("%s: a line out of place: %s" % (path, line[:80]))
        elif line:
            (target if kinds else common).append(line)
    return {kind: unfold(common, without, after) for kind, without, after in kinds}


def section_sql(datatype, codetype, distributor=0, path=OUT):
    """The file's section of a data kind as one script."""
    sections = read_sections(path)
    if (datatype, codetype, distributor) not in sections:
        raise ReferenceError("%s: no reference rows for data type %d, code type %d%s"
                             % (path, datatype, codetype, ", distributor" if distributor else ""))
    return "\n".join(sections[(datatype, codetype, distributor)]) + "\n"


def env_for(workdir):
    return engine.engine_env(workdir)


def run_chain(build, keep):
    env = dict(os.environ)
    root = os.path.join(build, "firebird")
    env.update(QT_QPA_PLATFORM="offscreen", FIREBIRD=root, FIREBIRD_LOCK=os.path.join(root, "lock"),
               ZR_CHAIN_KEEP=keep)
    binary = os.path.join(build, "tests", "test_dbupdate")

    def one(name):
        p = subprocess.run([binary, "--gtest_filter=" + CHAIN_TEST + name], env=env, cwd=os.path.dirname(binary),
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        # The kept database is what counts: the test's comparison with the file being replaced may fail.
        if not os.path.exists(os.path.join(keep, name + ".uvu")):
            raise ReferenceError("the chain of %s did not run:\n%s" % (name, p.stdout.decode("utf-8", "replace")))

    with ThreadPoolExecutor(max_workers=3) as pool:
        for f in [pool.submit(one, name) for _kind, name in KINDS]:
            f.result()


def write(build, kept=None, check=False):
    with tempfile.TemporaryDirectory() as work:
        keep = kept or work
        if not kept:
            run_chain(build, keep)
        env = env_for(work)
        out = [HEADER] + fold([(kind, section(os.path.join(keep, name + ".uvu"), env)) for kind, name in KINDS])
    # HEADER names this tool already.
    output = Output("reference_rows.py")
    output.add_as_is(os.path.relpath(OUT, SOURCE), "\n".join(out) + "\n")
    return output.finish(check)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    sub = parser.add_subparsers(dest="command", required=True)
    w = sub.add_parser("write")
    w.add_argument("--build", default=os.path.join(SOURCE, "build"))
    w.add_argument("--check", action="store_true", help="compare with the committed file instead of writing it")
    w.add_argument("--kept", help=argparse.SUPPRESS)  # databases the chain already left, by kind name
    d = sub.add_parser("dump")
    d.add_argument("db")
    c = sub.add_parser("diff")
    c.add_argument("db")
    c.add_argument("datatype", type=int)
    c.add_argument("codetype", type=int)
    c.add_argument("distributor", type=int, nargs="?", default=0)
    args = parser.parse_args(argv)
    try:
        with tempfile.TemporaryDirectory() as work:
            env = env_for(work)
            if args.command == "write":
                return write(args.build, args.kept, args.check)
            got = section(args.db, env)
            if args.command == "dump":
                sys.stdout.write("\n".join(got) + "\n")
                return 0
            want = section_sql(args.datatype, args.codetype, args.distributor).splitlines()
            have, wanted = set(got), set(want)
            lines = ["- " + s for s in want if s not in have] + ["+ " + s for s in got if s not in wanted]
            if not lines and got != want:
                lines = ["the same statements in another order or number"]
            sys.stdout.write("".join(line + "\n" for line in lines))
            return 1 if lines else 0
    except (ReferenceError, engine.BuildError) as e:
        sys.stderr.write("reference_rows.py: %s\n" % e)
        return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
