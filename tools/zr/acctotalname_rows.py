"""Writes the totals-line names that data-set step 1.0.5 inserts, one fragment per data-set kind:
corporations, individuals with general bookkeeping, individuals with real-estate bookkeeping.

    tools/acctotalname_rows.py            writes src/dbupdate/embedded/dataset/1.0.5/1*_rows_*.sql
    tools/acctotalname_rows.py --check    exit 1 when those files differ from what it would write

The rows are kept here as tables; the
two individual sets are derived from the corporation's set the way the product names them."""
import argparse
import sys

from zr.generated import Output

FOLDER = "src/dbupdate/embedded/dataset/1.0.5"

# REC, KGROUP, KESKUBUN, ARRAYNUM, KOUMOKU, PLUSNAME, MINUSNAME, MODIFY, LAYOUT_TEXT, LAYOUT_MAX,
# LAYOUT_USE, KESSAN_TEXT, KESSAN_USE
CORPORATION = [
    (1, "1180", 2, 2, "当座資産", "当座資産合計", "", 0, "当座資産", 8, 1, "", 0),
    (2, "1280", 2, 3, "棚卸資産", "棚卸資産合計", "", 0, "棚卸資産", 8, 1, "", 0),
    (3, "1380", 2, 4, "その他流動資産", "その他流動資産合計", "", 0, "その他流動資産", 14, 1, "", 0),
    (4, "1390", 0, 5, "流動資産", "流動資産合計", "", 0, "流動資産", 8, 1, "流動資産", 1),
    (5, "1580", 0, 6, "有形固定資産", "有形固定資産合計", "", 0, "有形固定資産", 12, 1, "有形固定資産", 1),
    (6, "1680", 0, 7, "無形固定資産", "無形固定資産合計", "", 0, "無形固定", 8, 1, "無形固定資産", 1),
    (7, "1780", 0, 8, "投資その他の資産", "投資その他の資産合計", "", 0, "その他の資産", 12, 1, "投資その他の資産", 1),
    (8, "1790", 0, 9, "固定資産", "固定資産合計", "", 0, "固定資産", 8, 1, "固定資産", 1),
    (9, "1880", 0, 10, "繰延資産", "繰延資産合計", "", 0, "繰延資産", 8, 1, "繰延資産", 1),
    (10, "1900", 0, 11, "資産の部合", "資産の部合計", "", 0, "資産の部", 8, 1, "資産の部", 1),
    (11, "2180", 0, 12, "流動負債", "流動負債合計", "", 0, "流動負債", 8, 1, "流動負債", 1),
    (12, "2280", 0, 13, "固定負債", "固定負債合計", "", 0, "固定負債", 8, 1, "固定負債", 1),
    (13, "2380", 0, 14, "引当金", "引当金合計", "", 0, "引当金", 6, 1, "引当金", 1),
    (14, "2800", 0, 15, "負債の部合", "負債の部合計", "", 0, "負債の部", 8, 1, "負債の部", 1),
    (15, "3280", 0, 19, "資本剰余金", "資本剰余金合計", "", 0, "資本剰余金", 10, 1, "資本剰余金", 1),
    (16, "3380", 0, 22, "利益剰余金", "利益剰余金合計", "", 0, "利益剰余金", 10, 1, "利益剰余金", 1),
    (17, "3480", 0, 23, "株主資本", "株主資本合計", "", 0, "株主資本", 8, 1, "株主資本", 1),
    (18, "3580", 0, 24, "評価換算差額等", "評価・換算差額等合計", "", 0, "評価差額", 8, 1, "評価・換算差額等", 1),
    (19, "3680", 1, 25, "新株予約権", "新株予約権合計", "", 0, "", 0, 1, "新株予約権", 1),
    (20, "3800", 0, 26, "純資産の部合", "純資産の部合計", "", 0, "純資産の部", 10, 1, "純資産の部", 1),
    (21, "3900", 0, 27, "負債純資産の部合", "負債純資産の部合計", "", 0, "負債・純資産の部", 16, 1, "負債・純資産の部", 1),
    (22, "4800", 0, 28, "純売上高", "純売上高", "", 0, "売上高", 10, 1, "売上高", 1),
    (23, "5250", 0, 29, "当期製造原価", "当期製造原価", "", 0, "", 0, 0, "", 0),
    (24, "5400", 0, 30, "売上原価", "売上原価", "", 0, "売上原価", 10, 1, "売上原価", 1),
    (25, "5580", 0, 31, "材料費", "材料費計", "", 0, "材料費", 10, 0, "材料費", 1),
    (26, "5680", 0, 32, "労務費", "労務費計", "", 0, "労務費", 10, 0, "労務費", 1),
    (27, "5780", 0, 33, "製造経費", "製造経費計", "", 0, "製造経費", 10, 0, "製造経費", 1),
    (28, "5880", 0, 35, "当期製造原価", "当期製造原価", "", 0, "当期製造原価", 12, 0, "製造原価報告書", 1),
    (29, "5900", 0, 36, "売上総利益", "売上総利益", "売上総損失", 1, "", 0, 1, "", 0),
    (30, "6180", 0, 37, "販売費一般管理費", "販売費・一般管理費", "", 0, "販売費・一般管理費", 18, 1, "販売費及び一般管理費", 1),
    (31, "6200", 0, 38, "営業利益", "営業利益", "営業損失", 1, "", 0, 1, "", 0),
    (32, "7180", 0, 39, "営業外収益", "営業外収益", "", 0, "営業外収益", 10, 1, "営業外収益", 1),
    (33, "7280", 0, 40, "営業外費用", "営業外費用", "", 0, "営業外費用", 10, 1, "営業外費用", 1),
    (34, "7300", 0, 41, "経常利益", "経常利益", "経常損失", 1, "", 0, 1, "", 0),
    (35, "8180", 0, 42, "特別利益", "特別利益", "", 0, "特別利益", 10, 1, "特別利益", 1),
    (36, "8280", 0, 43, "特別損失", "特別損失", "", 0, "特別損失", 10, 1, "特別損失", 1),
    (37, "8290", 0, 44, "税引前当期純利益", "税引前当期純利益", "税引前当期純損失", 1, "", 0, 1, "", 0),
    (38, "8400", 0, 45, "当期純利益", "当期純利益", "当期純損失", 1, "", 0, 1, "", 0),
]

# The general individual's rows after the fourteen balance-sheet totals it shares with corporations:
# REC, KGROUP, ARRAYNUM, KOUMOKU, PLUSNAME, MINUSNAME, MODIFY, LAYOUT_TEXT, LAYOUT_MAX, LAYOUT_USE
GENERAL_TAIL = [
    (15, "3480", 23, "青色申告特別控除前", "青申特別控除前所得", "", 0, "", 0, 1),
    (16, "3800", 26, "純資産の部", "純資産の部合計", "", 0, "純資産の部", 10, 1),
    (17, "3900", 27, "負債純資産の部", "負債純資産の部合計", "", 0, "負債純資産の部", 16, 1),
    (18, "4800", 28, "純売上高", "純売上高", "", 0, "売上高", 10, 1),
    (19, "5250", 29, "当期製造原価", "当期製造原価", "", 0, "当期製造原価", 0, 0),
    (20, "5400", 30, "売上原価", "売上原価", "", 0, "売上原価", 10, 1),
    (21, "5580", 31, "材料費計", "材料費計", "", 0, "材料費計", 10, 0),
    (22, "5680", 32, "労務費計", "労務費計", "", 0, "労務費計", 10, 0),
    (23, "5780", 33, "製造経費計", "製造経費計", "", 0, "製造経費計", 10, 0),
    (24, "5880", 35, "当期製造原価", "当期製造原価", "", 0, "当期製造原価", 12, 0),
    (25, "5900", 36, "売上総利益", "売上総利益", "売上総損失", 1, "", 0, 1),
    (26, "6180", 37, "販売費一般管理費", "販売費・一般管理費", "", 0, "販売費・一般管理費", 18, 1),
    (27, "6200", 38, "営業利益", "営業利益", "営業損失", 1, "", 0, 1),
    (28, "7180", 39, "営業外収益", "営業外収益", "", 0, "営業外収益", 10, 1),
    (29, "7280", 40, "営業外費用", "営業外費用", "", 0, "営業外費用", 10, 1),
    (30, "7300", 41, "経常利益", "経常利益", "経常損失", 1, "", 0, 1),
    (31, "8400", 45, "青色申告特別控除前", "青申特別控除前所得", "", 0, "", 0, 1),
]


def general():
    rows = []
    for row in CORPORATION[:14]:
        rec, kgroup, kes, arr, koumoku, plus, minus, mod, layout, lmax, use, _, _ = row
        if rec == 10:
            koumoku = "資産の部"
        elif rec == 14:
            koumoku = "負債の部"
        else:
            assert plus.endswith("合計"), plus
            plus = plus[:-2] + "計"
        rows.append((rec, kgroup, kes, arr, koumoku, plus, minus, mod, layout, lmax, use, "", 0))
    for rec, kgroup, arr, koumoku, plus, minus, mod, layout, lmax, use in GENERAL_TAIL:
        rows.append((rec, kgroup, 0, arr, koumoku, plus, minus, mod, layout, lmax, use, "", 0))
    return rows


def real_estate():
    b = general()
    rows = []
    for row in b[:18]:
        row = list(row)
        if row[0] <= 14 or row[0] in (16, 17):
            row[4] = row[5]
        if row[0] == 3:
            row[2] = 0
        rows.append(tuple(row))
    for rec, row in enumerate(b[25:31], start=19):
        rows.append((rec,) + tuple(row[1:]))
    return rows


def literal(value):
    if isinstance(value, int):
        return str(value)
    return "'" + value.replace("'", "''") + "'"


def statements(rows):
    # VERSION, the second column, is 1 in every row.
    return "".join("INSERT INTO ACCTOTALNAME VALUES(%s);\n" % ",".join(literal(v) for v in (row[0], 1) + row[1:])
                   for row in rows)


def main(argv=None):
    parser = argparse.ArgumentParser(description="the totals-line rows of data-set step 1.0.5")
    parser.add_argument("--check", action="store_true", help="compare with the committed files instead of writing them")
    args = parser.parse_args(argv)
    output = Output("acctotalname_rows.py")
    for name, rows in (("10_rows_corporation.sql", CORPORATION), ("11_rows_general.sql", general()),
                       ("12_rows_realestate.sql", real_estate())):
        output.add(FOLDER + "/" + name, statements(rows))
    return output.finish(args.check)


if __name__ == "__main__":
    sys.exit(main())
