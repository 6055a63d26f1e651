#!/usr/bin/env python3
"""tools/dbschema.py on pairs of small schemas: what must compare equal, and what must name the object
that changed. Every case uses names of its own, so all cases' first scripts are built into one
database and all second scripts into another, and one diff must list exactly the expected lines."""

import os
import subprocess
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True  # nothing written into the checkout
TOOLS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools")
sys.path.insert(0, TOOLS)
import dbschema  # noqa: E402

PROC = """SET TERM ^ ;
CREATE PROCEDURE {name} (A INTEGER) RETURNS (B INTEGER) AS
BEGIN
  B = A {op} 1;
  SUSPEND;
END ^
SET TERM ; ^
"""
TRIGGER = """SET TERM ^ ;
CREATE TRIGGER {name} FOR {table} ACTIVE BEFORE INSERT POSITION {pos} AS
BEGIN
  NEW.A = 1;
END ^
SET TERM ; ^
"""

# (what, first script, second script, the diff lines expected)
CASES = [
    ("the same objects in another order",
     "CREATE TABLE O1 (A INTEGER NOT NULL PRIMARY KEY, B VARCHAR(10));\n"
     "CREATE TABLE O2 (A INTEGER NOT NULL, CONSTRAINT PK_O2 PRIMARY KEY (A));\n"
     "CREATE INDEX O1_B ON O1 (B);\n" + PROC.format(name="O1_P", op="+"),
     PROC.format(name="O1_P", op="+") + "CREATE TABLE O2 (A INTEGER NOT NULL, CONSTRAINT PK_O2 PRIMARY KEY (A));\n"
     "CREATE TABLE O1 (A INTEGER NOT NULL PRIMARY KEY, B VARCHAR(10));\nCREATE INDEX O1_B ON O1 (B);\n",
     []),
    ("engine-made constraint names",
     "CREATE TABLE E1 (A INTEGER NOT NULL, UNIQUE (A));\nCREATE TABLE E2 (A INTEGER NOT NULL PRIMARY KEY);\n"
     "ALTER TABLE E1 ADD FOREIGN KEY (A) REFERENCES E2 (A);\n",
     "CREATE TABLE E2 (A INTEGER NOT NULL PRIMARY KEY);\nCREATE TABLE E1 (A INTEGER NOT NULL, UNIQUE (A));\n"
     "ALTER TABLE E1 ADD FOREIGN KEY (A) REFERENCES E2 (A);\n",
     []),
    ("generator values",
     "CREATE GENERATOR G1;\nSET GENERATOR G1 TO 42;\n",
     "CREATE GENERATOR G1;\n",
     []),
    ("column type", "CREATE TABLE C1 (A INTEGER);\n", "CREATE TABLE C1 (A BIGINT);\n", ["changed TABLE C1"]),
    ("default", "CREATE TABLE C2 (A INTEGER DEFAULT 0);\n", "CREATE TABLE C2 (A INTEGER DEFAULT 1);\n",
     ["changed TABLE C2"]),
    ("not null", "CREATE TABLE C3 (A INTEGER);\n", "CREATE TABLE C3 (A INTEGER NOT NULL);\n",
     ["changed TABLE C3"]),
    ("column order", "CREATE TABLE C4 (A INTEGER, B INTEGER);\n", "CREATE TABLE C4 (B INTEGER, A INTEGER);\n",
     ["changed TABLE C4"]),
    ("foreign key delete rule",
     "CREATE TABLE F1 (A INTEGER NOT NULL PRIMARY KEY);\n"
     "CREATE TABLE F2 (A INTEGER, CONSTRAINT FK_F2 FOREIGN KEY (A) REFERENCES F1 (A) ON DELETE CASCADE);\n",
     "CREATE TABLE F1 (A INTEGER NOT NULL PRIMARY KEY);\n"
     "CREATE TABLE F2 (A INTEGER, CONSTRAINT FK_F2 FOREIGN KEY (A) REFERENCES F1 (A) ON DELETE SET NULL);\n",
     ["changed TABLE F2"]),
    ("index column",
     "CREATE TABLE I1 (A INTEGER, B INTEGER);\nCREATE INDEX I1_X ON I1 (A);\n",
     "CREATE TABLE I1 (A INTEGER, B INTEGER);\nCREATE INDEX I1_X ON I1 (B);\n",
     ["changed INDEX I1_X"]),
    ("procedure body", PROC.format(name="P1", op="+"), PROC.format(name="P1", op="-"),
     ["changed PROCEDURE P1"]),
    ("trigger position",
     "CREATE TABLE T1 (A INTEGER);\n" + TRIGGER.format(name="T1_BI", table="T1", pos=0),
     "CREATE TABLE T1 (A INTEGER);\n" + TRIGGER.format(name="T1_BI", table="T1", pos=5),
     ["changed TRIGGER T1_BI"]),
    ("view column",
     "CREATE TABLE V1 (A INTEGER, B INTEGER);\nCREATE VIEW V1_V (X) AS SELECT A FROM V1;\n",
     "CREATE TABLE V1 (A INTEGER, B INTEGER);\nCREATE VIEW V1_V (X) AS SELECT B FROM V1;\n",
     ["changed VIEW V1_V"]),
    ("object only on one side",
     "CREATE TABLE R1 (A INTEGER);\n",
     "CREATE TABLE A1 (A INTEGER);\n",
     ["added TABLE A1", "removed TABLE R1"]),
]


# The tool without a cache folder: the pairs below build every script.
ENV = {k: v for k, v in os.environ.items() if k != "ZR_SCHEMA_CACHE"}


class DbSchemaTest(unittest.TestCase):
    def test_kept_extracts_follow_the_script(self):
        # With a cache folder, a script's extract is kept and served from there; a script changed in place
        # is built again, never answered with the extract of its old text.
        with tempfile.TemporaryDirectory(prefix="dbschema_test.") as work:
            cache = os.path.join(work, "cache")
            script = os.path.join(work, "kept.sql")
            env = dict(ENV, ZR_SCHEMA_CACHE=cache)

            def extract():
                p = subprocess.run([sys.executable, "-B", os.path.join(TOOLS, "dbschema.py"), "extract", script],
                                   env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, universal_newlines=True)
                self.assertEqual((p.returncode, p.stderr), (0, ""))
                return p.stdout

            def kept():
                return sorted(n for n in os.listdir(cache) if n.endswith(".extract"))

            with open(script, "w", encoding="utf-8") as f:
                f.write("CREATE TABLE K1 (A INTEGER);\n")
            self.assertIn("TABLE K1", extract())
            self.assertEqual(len(kept()), 1)
            # What the folder keeps is what the next call reads.
            with open(os.path.join(cache, kept()[0]), "w", encoding="utf-8") as f:
                f.write("CREATE TABLE KEPT (A INTEGER);\n")
            self.assertIn("TABLE KEPT", extract())
            with open(script, "w", encoding="utf-8") as f:
                f.write("CREATE TABLE K2 (A INTEGER);\n")
            second = extract()
            self.assertIn("TABLE K2", second)
            self.assertNotIn("TABLE KEPT", second)
            self.assertEqual(len(kept()), 2)

    def test_pairs(self):
        with tempfile.TemporaryDirectory(prefix="dbschema_test.") as work:
            first = os.path.join(work, "first.sql")
            second = os.path.join(work, "second.sql")
            with open(first, "w", encoding="utf-8") as f:
                f.write("".join(c[1] for c in CASES))
            with open(second, "w", encoding="utf-8") as f:
                f.write("".join(c[2] for c in CASES))
            p = subprocess.run([sys.executable, "-B", os.path.join(TOOLS, "dbschema.py"), "diff", first, second],
                               env=ENV, stdout=subprocess.PIPE, stderr=subprocess.PIPE, universal_newlines=True)
            self.assertEqual(p.stderr, "")
            got = sorted(p.stdout.splitlines())
            for what, _a, _b, expected in CASES:
                with self.subTest(what):
                    names = {line.split()[-1] for line in expected}
                    mine = [line for line in got if line.split()[-1] in names]
                    self.assertEqual(mine, sorted(expected))
            self.assertEqual(got, sorted(line for c in CASES for line in c[3]))
            self.assertEqual(p.returncode, 1)
            p = subprocess.run([sys.executable, "-B", os.path.join(TOOLS, "dbschema.py"), "diff", first, first],
                               env=ENV, stdout=subprocess.PIPE, stderr=subprocess.PIPE, universal_newlines=True)
            self.assertEqual((p.returncode, p.stdout), (0, ""))
            # A chain there and back and on to the same again: the pairs in order, each the diff of its two.
            p = subprocess.run([sys.executable, "-B", os.path.join(TOOLS, "dbschema.py"), "steps", first, second,
                                first, first], env=ENV, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               universal_newlines=True)
            self.assertEqual(p.stderr, "")
            self.assertEqual(p.returncode, 1)
            back = {"added": "removed", "removed": "added", "changed": "changed"}
            pairs = {"1": [], "2": [], "3": []}
            for line in p.stdout.splitlines():
                number, rest = line.split(" ", 1)
                pairs[number].append(rest)
            self.assertEqual(sorted(pairs["1"]), got)
            self.assertEqual(sorted(pairs["2"]),
                             sorted(back[line.split(" ", 1)[0]] + " " + line.split(" ", 1)[1] for line in got))
            self.assertEqual(pairs["3"], [])
            p = subprocess.run([sys.executable, "-B", os.path.join(TOOLS, "dbschema.py"), "steps", first],
                               env=ENV, stdout=subprocess.PIPE, stderr=subprocess.PIPE, universal_newlines=True)
            self.assertEqual((p.returncode, p.stdout), (2, ""))
            # Both comparisons from one read of each: diff's lines, then sources' (the scripts' extracts kept
            # for these two runs).
            kept = dict(ENV, ZR_SCHEMA_CACHE=os.path.join(work, "cache"))
            runs = {}
            for command in ("sources", "both"):
                runs[command] = subprocess.run([sys.executable, "-B", os.path.join(TOOLS, "dbschema.py"), command,
                                                first, second], env=kept, stdout=subprocess.PIPE,
                                               stderr=subprocess.PIPE, universal_newlines=True)
                self.assertEqual(runs[command].stderr, "")
            self.assertNotEqual(runs["sources"].stdout, "")
            lines = runs["both"].stdout.splitlines()
            metadata = [line[len("diff "):] for line in lines if line.startswith("diff ")]
            self.assertEqual(sorted(metadata), got)
            self.assertEqual(lines, ["diff " + line for line in metadata] +
                             ["sources " + line for line in runs["sources"].stdout.splitlines()])
            self.assertEqual(runs["both"].returncode, 1)

    def test_statements_follow_set_term_and_skip_comments(self):
        text = ("/* head; */ CREATE TABLE X (A VARCHAR(5) DEFAULT ';  x');\nSET TERM ^ ;\n"
                "CREATE PROCEDURE P AS BEGIN EXIT; END ^\nSET TERM ; ^\nCOMMIT WORK;\n")
        self.assertEqual(dbschema.statements(text),
                         ["CREATE TABLE X (A VARCHAR(5) DEFAULT ';  x')", "CREATE PROCEDURE P AS BEGIN EXIT; END",
                          "COMMIT WORK"])
        self.assertEqual(dbschema.collapse("CREATE  TABLE X (A\n  INTEGER DEFAULT '  a  ', CONSTRAINT INTEG_17 UNIQUE)"),
                         "CREATE TABLE X (A INTEGER DEFAULT '  a  ', CONSTRAINT INTEG_# UNIQUE)")

    def test_server_rights_are_no_metadata(self):
        # What isql writes of a database reached through a server whose security database lets its user
        # create databases: the same objects as the database's file opened directly.
        table = "CREATE TABLE T (A INTEGER);\n"
        through_server = table + "GRANT CREATE DATABASE TO USER CORVEL;\nGRANT SELECT ON T TO USER CORVEL;\n"
        self.assertEqual(dbschema.normalise(through_server),
                         dbschema.normalise(table + "GRANT SELECT ON T TO USER CORVEL;\n"))


if __name__ == "__main__":
    unittest.main()
