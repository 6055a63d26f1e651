#!/usr/bin/env python3
"""tools/reference_rows.py keeps the statements every data kind shares once and each kind's differences:
every kind's section read back from such a file is its statements exactly, in their order."""

import os
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True  # nothing written into the checkout
ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
sys.path.insert(0, os.path.join(ROOT, "tools"))
from zr import reference_rows  # noqa: E402

A, B, C, D = ("INSERT INTO T (K) VALUES ('%s');" % k for k in "abcd")
GEN = "SET GENERATOR G TO %d;"

# (case, [(kind, statements)]): each kind's statements must come back as they are.
CASES = [
    ("one kind", [((1, 1, 0), ["COMMIT;", A, B, "COMMIT;"])]),
    ("alike", [((1, 1, 0), [A, B, "COMMIT;"]), ((2, 1, 0), [A, B, "COMMIT;"])]),
    ("rows of one kind only, first, between and last",
     [((1, 1, 0), [A, B, C]), ((2, 1, 0), [D, A, D, B, C, D])]),
    ("rows another kind lacks, a value that differs, repeated statements",
     [((1, 1, 0), [A, "COMMIT;", B, C, "COMMIT;", GEN % 5, "COMMIT;"]),
      ((2, 1, 0), ["COMMIT;", C, "COMMIT;", GEN % 7, "COMMIT;"]),
      ((1, 1, 1), [A, "COMMIT;", B, "COMMIT;", GEN % 5, "COMMIT;", D])]),
    ("nothing in common", [((1, 1, 0), [A, B]), ((2, 1, 0), [C, D])]),
    ("an empty kind", [((1, 1, 0), [A]), ((2, 1, 0), [])]),
]


class Fold(unittest.TestCase):
    def test_each_kind_reads_back_as_it_was(self):
        for case, sections in CASES:
            with self.subTest(case=case), tempfile.TemporaryDirectory() as work:
                path = os.path.join(work, "reference.sql")
                with open(path, "w", encoding="utf-8") as f:
                    f.write("\n".join([reference_rows.HEADER] + reference_rows.fold(sections)) + "\n")
                self.assertEqual(reference_rows.read_sections(path), dict(sections))

    def test_shared_statements_stand_once(self):
        sections = [((1, 1, 0), [A, B, C, GEN % 5]), ((2, 1, 0), [A, B, C, GEN % 7]), ((2, 2, 0), [A, C, GEN % 5])]
        lines = reference_rows.fold(sections)
        self.assertEqual(lines[:3], [reference_rows.COMMON_LINE, A, C])
        for statement in (A, C):
            self.assertEqual(lines.count(statement), 1)

    def test_marks_as_written(self):
        # (the kind's marks and statements after the common A, B, C, the kind's section)
        cases = [
            ([], [A, B, C]),
            (["-- without 2 3"], [A]),
            (["-- without 1 1", "-- after 3", D], [B, C, D]),
            (["-- after 0", D, "-- without 2 2", "-- after 2", D], [D, A, D, C]),
        ]
        for marks, section in cases:
            with self.subTest(marks=marks), tempfile.TemporaryDirectory() as work:
                path = os.path.join(work, "reference.sql")
                body = [reference_rows.HEADER, reference_rows.COMMON_LINE, A, B, C, "-- kind 2 1 0"] + marks
                with open(path, "w", encoding="utf-8") as f:
                    f.write("\n".join(body) + "\n")
                self.assertEqual(reference_rows.read_sections(path), {(2, 1, 0): section})

    def test_a_statement_that_looks_like_a_mark_is_refused(self):
        with self.assertRaises(reference_rows.ReferenceError):
            reference_rows.fold([((1, 1, 0), [A, "-- after 1"])])

    def test_a_line_out_of_place_is_refused(self):
        bodies = [
            [reference_rows.COMMON_LINE, A, "-- kind 1 1 0", B],  # a kind's statement with no "after"
            [reference_rows.COMMON_LINE, A, "-- something else"],
        ]
        for body in bodies:
            with self.subTest(body=body), tempfile.TemporaryDirectory() as work:
                path = os.path.join(work, "reference.sql")
                with open(path, "w", encoding="utf-8") as f:
                    f.write("\n".join([reference_rows.HEADER] + body) + "\n")
                with self.assertRaises(reference_rows.ReferenceError):
                    reference_rows.read_sections(path)


if __name__ == "__main__":
    unittest.main()
