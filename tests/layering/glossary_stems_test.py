#!/usr/bin/env python3
"""The stem count of tools/glossary_stems.py on a small source tree and glossary made here: how names are
cut, what is left out, and which stems the check reports missing."""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
from zr import glossary_stems  # noqa: E402

SOURCE = r'''
// WarekiInComment must not count, nor the SQL below.
const char* Sql = "SELECT KESSAN FROM ACCDEF1";
const char* Raw = R"x(TantoInRawString)x";
struct TKaisiRow { int KaisiCell; int KAISIZAN; int cSYUTOKIN; int FSTATE; int ZanCount; };
void DataSentakuBox(TKaisiRow& r) { r.KaisiCell = r.KAISIZAN + r.cSYUTOKIN + r.ZanCount; }
int jyokenuse, JyokenList, FormatDateName = JyokenList;
int FsRoot = 0, StateOf = FsRoot, YousiTate = StateOf, Copy = YousiTate;
'''

GLOSSARY = """| stem | Japanese | meaning here | where you meet it |
|---|---|---|---|
| Kaisi | 開始 | start | `KaisiCell` |
| Zan, Zandaka | 残, 残高 | balance | `KAISIZAN` |
| Yousi, Tate | 用紙, 縦 | paper, portrait | `YousiTate` |
"""


class GlossaryStems(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        os.makedirs(os.path.join(self.dir.name, "src", "data"))
        with open(os.path.join(self.dir.name, "src", "data", "a.cpp"), "w", encoding="utf-8") as f:
            f.write(SOURCE)
        self.glossary = os.path.join(self.dir.name, "glossary.md")
        with open(self.glossary, "w", encoding="utf-8") as f:
            f.write(GLOSSARY)
        self.counted = glossary_stems.stems(glossary_stems.names(os.path.join(self.dir.name, "src")))

    def tearDown(self):
        self.dir.cleanup()

    def test_stems_and_uses(self):
        # (stem, uses or None when it must not be a stem at all, why)
        cases = [
            ("kaisi", 6, "TKaisiRow, KaisiCell and KAISIZAN twice each: a one-case run cut into known stems"),
            ("zan", 4, "KAISIZAN and ZanCount twice each"),
            ("syutokin", 2, "cSYUTOKIN: the one-letter prefix is cut off, the rest kept whole"),
            ("sentaku", 1, "DataSentakuBox"),
            ("jyoken", 3, "JyokenList twice and jyokenuse, cut into the stem of JyokenList and English use"),
            ("wareki", None, "a comment only"),
            ("kessan", None, "a string literal only"),
            ("tanto", None, "a raw string only"),
            ("data", None, "English, though made of syllables"),
            ("name", None, "English"),
            ("tate", 2, "YousiTate only: FSTATE is F and State, not Fs and Tate, though all three are known"),
            ("kaisizan", None, "cut, not kept whole"),
        ]
        for stem, uses, why in cases:
            with self.subTest(stem=stem, why=why):
                if uses is None:
                    self.assertNotIn(stem, self.counted)
                else:
                    self.assertEqual(self.counted[stem][0], uses)

    def test_missing_names_each_frequent_stem_without_a_line(self):
        covered = glossary_stems.glossary_stems(self.glossary)
        self.assertTrue({"kaisi", "zan", "zandaka", "yousi", "tate"} <= covered)
        lacking = [stem for stem, _, _ in glossary_stems.missing(self.counted, covered, threshold=2)]
        self.assertEqual(lacking, ["jyoken", "syutokin"])  # most used first
        self.assertEqual(glossary_stems.missing(self.counted, covered, threshold=4), [])


if __name__ == "__main__":
    unittest.main()
