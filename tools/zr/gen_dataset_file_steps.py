"""Writes the shipped script files of the data-set steps 3.0.0 to 7.0.4 (src/dbupdate/sql/300 ... 704)
from schema/rarev.sql, and the list of what the data set still owes afterwards.

  gen_dataset_file_steps.py <data set at 2.0.4> [--check]

--check writes them into a temporary folder instead and compares them with the committed files (exit 1
if one differs).

The argument is a data-set database the update chain brought to 2.0.4 (tests/dbupdate keep one per kind
while they run). Every object in which it differs from schema/rarev.sql is owed by a later step:

- the objects the steps from 8.0.2 on bring, and every object whose final text in schema/rarev.sql names
  one of them, belong to those steps (LATER below, and NAMES_LATER for the texts that name them); they
  are left out here and make up tests/dbupdate/owed-after-7.0.4.txt;
- everything else is given a file of 3.0.0 ... 7.0.4 by PLACES: the step whose title claims the object,
  else the "データ形式に変換" step of its era, with a line that says why. Only files that every kind of
  data set takes are used, so that each kind ends at one schema; the rows-only files (medical charts,
  tax codes) and the hand-written files in HAND are left as they are.

Texts come from schema/rarev.sql: a new object as it stands there (procedures and triggers as CREATE OR
ALTER), a changed table as the columns it lacks, their types and their order. Run it again after a
change of PLACES or of the schema and commit what it writes.
"""

import argparse
import os
import re
import sys
import tempfile

from zr import dbschema, engine
from zr.engine import ROOT
from zr.generated import Output

SQL = "src/dbupdate/sql"
SCHEMA = os.path.join(ROOT, "schema", "rarev.sql")
REMAINING = "tests/dbupdate/owed-after-7.0.4.txt"

# The split with the steps from 8.0.2 on: the objects they bring (kind, name; a table's columns by
# "TABLE.COLUMN"), and the names whose mention in an object's final text gives that object to them too.
LATER_TABLES = ["KAMOKU_KOSEI_GROUP", "VELMORA_YOJITU_HYOKARULE", "JOBCONTROL2", "AOPRO_YOSAN_KANRI",
                "AOPRO_KAMOKU_YOSAN", "AOPRO_YOSAN_KIHONRULE"]
LATER_COLUMNS = ["KAMOKU_MS.BYOSAN2", "KAMOKU_MS.BYOSAN3", "ACCDEF1.CLOUD_LINE", "ACCDEF1.CLOUD_TIME",
                 "ACCDEF1.READ_ONLY", "SIWAKE.SHONIN_HIZUKE", "SIWAKE.SHONIN_OPCODE", "SIWAKE.SHONIN_NAME",
                 "KESSAN.*"]
LATER_OBJECTS = [("FUNCTION", "F_ROUND"), ("VIEW", "SIWAKE_VIEW")]
NAMES_LATER = LATER_TABLES + ["BYOSAN2", "BYOSAN3", "CLOUD_LINE", "CLOUD_TIME", "READ_ONLY", "SHONIN_HIZUKE",
                              "SHONIN_OPCODE", "SHONIN_NAME", "F_ROUND"]

STEP_TITLES = {
    "300": "3.0.0 コルベル財務１１のデータ形式に変換", "301": "3.0.1 仕訳更新プログラムの改修",
    "303": "3.0.3 科目設定プログラムの改修 他", "304": "3.0.4 現金出納帳の送受信処理の改修",
    "306": "3.0.6 医療法人データの既定科目数の増加 他", "307": "3.0.7 医療法人データの施設グループ集計を追加 他",
    "400": "4.0.0 １２のデータ形式に変換", "402": "4.0.2 消費税の仕入税額控除制度における追加要件に対応 他",
    "500": "5.0.0 １３のデータ形式に変換", "502": "5.0.2 法人・個人データの日報入力に対応 他",
    "505": "5.0.5 法人決算書の手形相殺機能に対応", "600": "6.0.0 １４のデータ形式に変換 他",
    "610": "6.1.0 １４ 消費税改正版のデータ形式に変換 他", "613": "6.1.3 仕訳変更時の並び順の調整 他",
    "700": "7.0.0 １５のデータ形式に変換 他", "702": "7.0.2 簡易課税制度のみなし仕入率の見直し",
    "703": "7.0.3 医療法人データの決算書レイアウトを変更", "704": "7.0.4 消費税・特定課税仕入れ に対応",
}

# Hand-written files kept as they are.
HAND = {("304", "vqzup04.sql"), ("307", "vqzup08.sql"), ("400", "vqzup01.sql"), ("402", "vqzup03.sql"),
        ("704", "vqzup70201.sql"), ("704", "vqzup70202.sql")}

# What this range brings: (kind, name) -> (folder, file, why). Only files that every kind of data set
# takes: 300 all, 613 "vqzup01.sql", 703 "vqzup02.sql".
PLACES = {
    ("TABLE", "KAMOKUMST"): ("300", "vqzup01.sql",
                             "the accounts' group code GROUPM0 and the analysis rates stand beside the other "
                             "group codes; a row written without groups gets group '0' as GROUPM1 does"),
    ("TABLE", "KAMOKU_MS"): ("300", "vqzup01.sql",
                             "the cloud analysis budget RYOSAN defaults to 0 like BYOSAN, so that a balance row "
                             "written without it keeps the budget totals from turning null"),
    ("TABLE", "ACCDEF1"): ("300", "vqzup01.sql",
                           "the web holder stands after the password, before the carry-forward settings"),
    ("PROCEDURE", "SP_MONITOR_LISTUP"): ("613", "vqzup01.sql",
                                        "the journal screen's pages, backwards, ordered by the journal record "
                                        "number alone, so that an entry changed on a closing date keeps its place"),
    ("PROCEDURE", "SP_MONITOR_LISTDOWN"): ("613", "vqzup01.sql",
                                          "the journal screen's pages, forwards, ordered by the journal record "
                                          "number alone, as the pages backwards"),
    ("TABLE", "ACCTOTALNAME"): ("703", "vqzup02.sql",
                                "the medical corporation's business split of the totals lines, which its "
                                "closing-statement layout prints"),
    ("TABLE", "KS_SISAN"): ("402", "vqzup03.sql", None),  # hand-written there
    ("TABLE", "CASHFMST"): ("400", "vqzup01.sql", None),  # hand-written there
    ("TRIGGER", "KAMOKUMST_AFTER_UPDATE2"): ("304", "vqzup04.sql", None),  # hand-written there
    ("TRIGGER", "KAMOKUSZ_AFTER_DELETE2"): ("307", "vqzup08.sql", None),  # hand-written there
}


def raw_objects(text):
    """{(kind, name): [statement, ...]} of a schema script, the statements as written (comments out)."""
    out = {}
    for raw in dbschema.statements(text):
        got = dbschema.classify(dbschema.collapse(raw))
        if got is None:
            continue
        kind, name, _ = got
        kind = kind.rstrip("+")
        out.setdefault((kind, name), []).append(raw)
    return out


def split_top(text):
    """The comma-separated parts of text at bracket depth 0, literals kept whole."""
    parts, depth, cur, i = [], 0, [], 0
    while i < len(text):
        c = text[i]
        if c == "'":
            j = text.index("'", i + 1)
            while j + 1 < len(text) and text[j + 1] == "'":
                j = text.index("'", j + 2)
            cur.append(text[i:j + 1])
            i = j + 1
            continue
        if c == "(":
            depth += 1
        elif c == ")":
            depth -= 1
        if c == "," and depth == 0:
            parts.append("".join(cur).strip())
            cur = []
        else:
            cur.append(c)
        i += 1
    if "".join(cur).strip():
        parts.append("".join(cur).strip())
    return parts


def table_parts(normalised):
    """(columns {name: definition} in order, constraint lines) of a normalised table text."""
    first, _, rest = normalised.partition("\n")
    body = first[first.index("(") + 1:first.rindex(")")]
    columns = {}
    constraints = []
    for part in split_top(body):
        if part.upper().startswith(("CONSTRAINT ", "PRIMARY KEY", "UNIQUE ")):
            constraints.append(part)
        else:
            name = part.split(" ", 1)[0]
            columns[name] = part
    return columns, constraints + [line for line in rest.split("\n") if line]


def later(kind, name, final_text):
    if (kind, name) in LATER_OBJECTS or (kind == "TABLE" and name in LATER_TABLES):
        return True
    if kind in ("VIEW", "PROCEDURE", "TRIGGER", "FUNCTION"):
        words = set(re.findall(r"[A-Z0-9_$]+", final_text.upper()))
        return any(n in words for n in NAMES_LATER)
    return False


def later_column(table, column):
    return "%s.%s" % (table, column) in LATER_COLUMNS or "%s.*" % table in LATER_COLUMNS


def positions(table, current, target):
    """ALTER COLUMN ... POSITION statements that put the columns of current in the order of target."""
    out = []
    cur = list(current)
    for i, col in enumerate(target):
        if cur[i] != col:
            cur.remove(col)
            cur.insert(i, col)
            out.append("ALTER TABLE %s ALTER COLUMN %s POSITION %d;" % (table, col, i + 1))
    return out


def table_statements(table, old_text, new_text):
    """The statements that bring a table from old_text to new_text, the later steps' columns left out."""
    old_cols, old_keys = table_parts(old_text)
    new_cols, new_keys = table_parts(new_text)
    out = []
    if set(old_keys) != set(new_keys):
        raise SystemExit("%s: keys differ, not written here" % table)
    if any(c not in new_cols for c in old_cols):
        raise SystemExit("%s: a column would go, not written here" % table)
    added = [c for c in new_cols if c not in old_cols and not later_column(table, c)]
    for c in added:
        out.append("ALTER TABLE %s ADD %s;" % (table, new_cols[c]))
    for c, definition in old_cols.items():
        if definition == new_cols[c]:
            continue
        extra = new_cols[c][len(definition):]
        if not new_cols[c].startswith(definition) or not extra.startswith(" DEFAULT "):
            raise SystemExit("%s.%s: %s -> %s, not written here" % (table, c, definition, new_cols[c]))
        out.append("ALTER TABLE %s ALTER COLUMN %s SET%s;" % (table, c, extra))
    have = list(old_cols) + added
    target = [c for c in new_cols if c in have]
    out += positions(table, have, target)
    out.append("COMMIT;")
    # A new column is 0 (or empty) in the rows already there, as a step's new column is.
    for c in added:
        m = re.search(r" DEFAULT ('[^']*'|[-0-9.]+)$", new_cols[c])
        if m:
            out.append("UPDATE %s SET %s=%s WHERE %s IS NULL;" % (table, c, m.group(1), c))
    if added:
        out.append("COMMIT;")
    return out


def routine_statements(raw):
    text = re.sub(r"^(CREATE|ALTER|RECREATE)\s+(PROCEDURE|TRIGGER)\b", r"CREATE OR ALTER \2", raw.strip(), flags=re.I)
    return ["SET TERM ^ ;", text, "^", "SET TERM ; ^", "COMMIT;"]


def main(argv=None):
    parser = argparse.ArgumentParser(description="the shipped script files of data-set steps 3.0.0 to 7.0.4")
    parser.add_argument("dataset", help="a data-set database the update chain brought to 2.0.4")
    parser.add_argument("--check", action="store_true", help="compare with the committed files instead of writing them")
    args = parser.parse_args(argv)
    with open(SCHEMA, encoding="utf-8") as f:
        raw = raw_objects(f.read())
    with tempfile.TemporaryDirectory(prefix="genfilesteps.") as work:
        env = engine.engine_env(work)
        old = dbschema.objects_of(args.dataset, work, env)
        new = dbschema.objects_of(SCHEMA, work, env)
    files = {}
    remaining = []
    for line in dbschema.differences(old, new):
        verb, kind, name = line.split(" ", 2)
        key = (kind, name)
        if verb == "removed" or later(kind, name, new.get(key, "")) or key not in PLACES:
            remaining.append(line)
            continue
        folder, name_of_file, why = PLACES[key]
        if kind == "TABLE":
            stmts = table_statements(name, old[key], new[key])
            old_cols, new_cols = table_parts(old[key])[0], table_parts(new[key])[0]
            if any(later_column(name, c) for c in new_cols if c not in old_cols):
                remaining.append(line)
        elif kind in ("PROCEDURE", "TRIGGER"):
            stmts = routine_statements(raw[key][-1])
        else:
            raise SystemExit("%s: not written here" % line)
        if (folder, name_of_file) in HAND:
            continue
        files.setdefault((folder, name_of_file), []).append(["/* %s: %s */" % (name, why)] + stmts)
    out = Output("gen_dataset_file_steps.py")
    for (folder, name_of_file), blocks in sorted(files.items()):
        text = "/* %s */\n" % STEP_TITLES[folder]
        for block in blocks:
            text += "\n".join(block) + "\n"
        out.add("%s/%s/%s" % (SQL, folder, name_of_file), text)
    # The list keeps the first line it has always had, which names this tool as well.
    owed = Output("gen_dataset_file_steps.py")
    owed.add_as_is(REMAINING, ("# tools/gen_dataset_file_steps.py: what the data set owes schema/rarev.sql after 7.0.4, "
                             "the steps from 8.0.2 on to bring it\n" + "".join(line + "\n" for line in sorted(remaining))))
    if args.check:
        return max(out.check(), owed.check())
    out.write()
    owed.write()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
