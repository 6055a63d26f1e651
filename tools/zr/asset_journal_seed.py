"""The initial rows of the fixed-asset journal settings (KS_SETSWK_INIT) and their insert statements.

  asset_journal_seed.py             writes the statements of data types 1 and 2 (UTF-8) to
                                    src/dbupdate/embedded/dataset/0.1.1/04_seed.sql
  asset_journal_seed.py --check     exit 1 when that file differs from what it would write

The data-set update steps that seed the table take these statements: the first one as an embedded file
written by this script (src/dbupdate/embedded/dataset/0.1.1/04_seed.sql), a later one that seeds the
table anew from the same rows. Every row goes in with REC 0, which the table's insert trigger replaces.
"""

import argparse
import sys

from zr.generated import Output

OUT = "src/dbupdate/embedded/dataset/0.1.1/04_seed.sql"

# Per account class: the listed accounts, the six switches (GSTAISYOU, GSKEIJYO, GSKAHI, GSHOUHOU,
# GSSISANZEI, SETSWK) of the listed rows and of the class's row for other accounts (KCODE null), the
# four depreciation accounts (accumulated, expense 1 and 2, business owner) and whether the class
# carries the sale and disposal accounts.
CLASSES = [
    (0, ["%d" % k for k in range(1401, 1413)] + ["1416"], (0, 1, 0, 1, 0, 1), (0, 1, 0, 1, 0, 1),
     ("1416", "6204", "5606", "1608"), True),
    (1, ["%d" % k for k in range(1501, 1507)], (1, 0, 0, 3, 0, 0), (0, 0, 1, 3, 0, 0),
     (None, None, None, None), False),
    (2, ["%d" % k for k in range(1601, 1609)] + ["1620"], (2, 0, 0, 3, 0, 0), (0, 0, 2, 3, 0, 0),
     (None, None, None, None), False),
    (3, ["1701", "1702", "1703"], (3, 0, 0, 1, 0, 1), (0, 0, 3, 1, 0, 1),
     (None, "6204", "5606", "1608"), True),
]
# Loss on sale, loss on disposal, gain on sale, by data type.
SALE_ACCOUNTS = {1: ("8201", "8202", "8101"), 2: ("1608", "1608", "2205")}
DATA_TYPES = (1, 2)
# Purchase, depreciation, sale loss, disposal, sale gain.
TEXTS = ("購入", "償却", "売却", "除却", "売却")

COLUMNS = ("REC", "ACCGROUP", "KGROUP", "KCODE", "NOTLIST", "TEKIYO", "GSTAISYOU", "GSKEIJYO", "GSKAHI",
           "GSHOUHOU", "GSSISANZEI", "SETSWK", "RUIKEIKCODE", "SYOKYAKU1_KCODE", "SYOKYAKU2_KCODE",
           "JIGYOUNUSI_KCODE", "SYOKYAKUTEKIYO", "BAISONKCODE", "BAISONTEKIYO", "JYOSONKCODE", "JYOSONTEKIYO",
           "BAIEKIKCODE", "BAIEKITEKIYO")


def seed_rows(data_type):
    """The rows of one data type in insert order, each a dict of COLUMNS; none for a type without rows."""
    if data_type not in SALE_ACCOUNTS:
        return []
    rows = []
    for kgroup, listed, switches, null_switches, accounts, sale in CLASSES:
        baison, jyoson, baieki = SALE_ACCOUNTS[data_type] if sale else (None, None, None)
        for kcode, sw in [(k, switches) for k in listed] + [(None, null_switches)]:
            values = (0, data_type, kgroup, kcode, 1, TEXTS[0]) + sw + accounts + (
                TEXTS[1], baison, TEXTS[2], jyoson, TEXTS[3], baieki, TEXTS[4])
            rows.append(dict(zip(COLUMNS, values)))
    return rows


def sql_value(v):
    if v is None:
        return "NULL"
    if isinstance(v, int):
        return str(v)
    return "'" + v.replace("'", "''") + "'"


def insert_lines(data_types=DATA_TYPES):
    """Each row as "INSERT INTO KS_SETSWK_INIT VALUES" and a line of its values, "Commit;" after the rows
    of each data type."""
    lines = []
    for data_type in data_types:
        for row in seed_rows(data_type):
            lines.append("INSERT INTO KS_SETSWK_INIT VALUES")
            lines.append("(" + ",".join(sql_value(row[c]) for c in COLUMNS) + ");")
        lines.append("Commit;")
    return lines


def output():
    """The embedded file as the generator writes it."""
    out = Output("asset_journal_seed.py")
    out.add(OUT, "\n".join(insert_lines()) + "\n")
    return out


def main(argv=None):
    parser = argparse.ArgumentParser(description="the initial asset journal settings of data-set step 0.1.1")
    parser.add_argument("--check", action="store_true", help="compare with the committed file instead of writing it")
    args = parser.parse_args(argv)
    return output().finish(args.check)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
