#!/usr/bin/env python3
"""tools/asset_journal_seed.py: the initial asset journal settings row by row, their insert statements,
and the embedded file of the first data-set step that was written from them."""

import os
import sys
import unittest

sys.dont_write_bytecode = True  # nothing written into the checkout
ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
sys.path.insert(0, os.path.join(ROOT, "tools"))
import asset_journal_seed as seed  # noqa: E402

SETTINGS = ("GSTAISYOU", "GSKEIJYO", "GSKAHI", "GSHOUHOU", "GSSISANZEI", "SETSWK")
ACCOUNTS = ("RUIKEIKCODE", "SYOKYAKU1_KCODE", "SYOKYAKU2_KCODE", "JIGYOUNUSI_KCODE", "BAISONKCODE",
            "JYOSONKCODE", "BAIEKIKCODE")

# (data type, class, account or None for the class's other accounts) -> six switches, seven accounts
ROWS = [
    ((1, 0, "1401"), (0, 1, 0, 1, 0, 1), ("1416", "6204", "5606", "1608", "8201", "8202", "8101")),
    ((1, 0, "1416"), (0, 1, 0, 1, 0, 1), ("1416", "6204", "5606", "1608", "8201", "8202", "8101")),
    ((1, 0, None), (0, 1, 0, 1, 0, 1), ("1416", "6204", "5606", "1608", "8201", "8202", "8101")),
    ((1, 1, "1503"), (1, 0, 0, 3, 0, 0), (None,) * 7),
    ((1, 1, None), (0, 0, 1, 3, 0, 0), (None,) * 7),
    ((1, 2, "1620"), (2, 0, 0, 3, 0, 0), (None,) * 7),
    ((1, 2, None), (0, 0, 2, 3, 0, 0), (None,) * 7),
    ((1, 3, "1702"), (3, 0, 0, 1, 0, 1), (None, "6204", "5606", "1608", "8201", "8202", "8101")),
    ((1, 3, None), (0, 0, 3, 1, 0, 1), (None, "6204", "5606", "1608", "8201", "8202", "8101")),
    ((2, 0, "1412"), (0, 1, 0, 1, 0, 1), ("1416", "6204", "5606", "1608", "1608", "1608", "2205")),
    ((2, 1, None), (0, 0, 1, 3, 0, 0), (None,) * 7),
    ((2, 2, "1601"), (2, 0, 0, 3, 0, 0), (None,) * 7),
    ((2, 3, None), (0, 0, 3, 1, 0, 1), (None, "6204", "5606", "1608", "1608", "1608", "2205")),
]


class SeedRows(unittest.TestCase):
    def test_rows_of_the_table(self):
        for (data_type, kgroup, kcode), switches, accounts in ROWS:
            with self.subTest(data_type=data_type, kgroup=kgroup, kcode=kcode):
                found = [r for r in seed.seed_rows(data_type) if r["KGROUP"] == kgroup and r["KCODE"] == kcode]
                self.assertEqual(len(found), 1)
                row = found[0]
                self.assertEqual(tuple(row[c] for c in SETTINGS), switches)
                self.assertEqual(tuple(row[c] for c in ACCOUNTS), accounts)
                self.assertEqual((row["REC"], row["ACCGROUP"], row["NOTLIST"]), (0, data_type, 1))
                self.assertEqual((row["TEKIYO"], row["SYOKYAKUTEKIYO"], row["BAISONTEKIYO"], row["JYOSONTEKIYO"],
                                  row["BAIEKITEKIYO"]), ("購入", "償却", "売却", "除却", "売却"))

    def test_order_and_counts(self):
        listed = {0: ["%d" % k for k in range(1401, 1413)] + ["1416"], 1: ["%d" % k for k in range(1501, 1507)],
                  2: ["%d" % k for k in range(1601, 1609)] + ["1620"], 3: ["1701", "1702", "1703"]}
        expected = [(k, c) for k in range(4) for c in listed[k] + [None]]
        for data_type, rows in ((1, expected), (2, expected), (3, []), (0, [])):
            with self.subTest(data_type=data_type):
                self.assertEqual([(r["KGROUP"], r["KCODE"]) for r in seed.seed_rows(data_type)], rows)

    def test_statements(self):
        lines = seed.insert_lines()
        self.assertEqual(len(lines), 142)
        self.assertEqual([i for i, line in enumerate(lines) if line == "Commit;"], [70, 141])
        self.assertEqual(set(lines[0:70:2]), {"INSERT INTO KS_SETSWK_INIT VALUES"})
        self.assertEqual(lines[1], "(0,1,0,'1401',1,'購入',0,1,0,1,0,1,'1416','6204','5606','1608','償却','8201',"
                                   "'売却','8202','除却','8101','売却');")
        self.assertEqual(lines[140], "(0,2,3,NULL,1,'購入',0,0,3,1,0,1,NULL,'6204','5606','1608','償却','1608',"
                                     "'売却','1608','除却','2205','売却');")
        self.assertEqual(seed.insert_lines([1]), lines[:71])
        self.assertEqual(seed.sql_value("a'b"), "'a''b'")

    def test_embedded_file_is_the_scripts_output(self):
        path = os.path.join(ROOT, "src", "dbupdate", "embedded", "dataset", "0.1.1", "04_seed.sql")
        with open(path, encoding="utf-8") as f:
            first, rest = f.read().split("\n", 1)
        self.assertIn("tools/asset_journal_seed.py", first)
        self.assertEqual(rest, "\n".join(seed.insert_lines()) + "\n")


if __name__ == "__main__":
    unittest.main()
