#!/usr/bin/env python3
"""Writes the default lines of the cash-flow statement master and the accounts each line takes its
amount from, as the data-set update step 0.1.4 inserts them, into
src/dbupdate/embedded/dataset/0.1.4/02_rows.sql (UTF-8). The output is committed; run this again only
when the tables below change:

    python3 tools/cashflow_rows.py            writes the file
    python3 tools/cashflow_rows.py --check    exit 1 when the file differs from what it would write
"""
import argparse
import pathlib
import sys

OUT = pathlib.Path(__file__).resolve().parent.parent / "src/dbupdate/embedded/dataset/0.1.4/02_rows.sql"

# (CM_DEL, CM_MKU, CM_MARGIN) by group.
FLAGS = {10: (1, 1, 0), 20: (1, 1, 0), 30: (1, 1, 0), 40: (1, 1, 0), 50: (1, 1, 0),
         11: (0, 0, 1), 13: (0, 0, 1), 21: (0, 0, 1), 31: (0, 0, 1),
         12: (1, 1, 2), 15: (1, 1, 2), 25: (1, 1, 2), 35: (1, 1, 2),
         60: (1, 0, 0), 70: (1, 0, 0)}

# Kind 1 (from profit before tax) by group, then the first lines of kind 0 (from operating receipts).
GROUPS_1 = [
    (10, ["Ⅰ　営業活動によるキャッシュ・フロー"]),
    (11, ["税引前当期純利益（損失）", "減価償却費", "貸倒引当金の増加額", "退職給付引当金の増加", "賞与引当金の増加額",
          "その他の引当金の増加額", "受取利息及び受取配当金", "支払利息", "為替換算差損", "有価証券売却益", "有価証券売却損",
          "固定資産売却益", "固定資産売却損", "固定資産除却損", "投資有価証券売却益", "投資有価証券売却損",
          "売上債権の増加（減少）額", "たな卸資産の増加（減少）額", "仕入債務の減少（増加）額", "未払消費税等の増加（減少）額",
          "割引手形の増加（減少）額", "役員賞与の支払額", "その他資産・負債の増減額"]),
    (12, ["小　計"]),
    (13, ["利息及び配当金の受取額", "利息の支払額", "法人税等の支払額"]),
    (15, ["営業活動によるキャッシュ・フロー"]),
    (20, ["Ⅱ　投資活動によるキャッシュ・フロー"]),
    (21, ["有価証券の取得による支出", "有価証券の売却による収入", "有形固定資産の取得による支出", "有形固定資産の売却による収入",
          "投資有価証券の取得による支出", "投資有価証券の売却による収入", "貸付けによる支出", "貸付金の回収による収入",
          "その他投資活動による支出", "その他投資活動による収入"]),
    (25, ["投資活動によるキャッシュ・フロー"]),
    (30, ["Ⅲ　財務活動によるキャッシュ・フロー"]),
    (31, ["短期借入れによる収入", "短期借入金の返済による支出", "長期借入れによる収入", "長期借入金の返済による支出",
          "社債の発行による収入", "社債の償還による支出", "株式の発行による収入", "自己株式の売却による収入",
          "自己株式の取得による支出", "配当金の支払額", "その他財務活動による収入", "その他財務活動による支出"]),
    (35, ["財務活動によるキャッシュ・フロー"]),
    (40, ["Ⅳ　現金及び現金同等物に係る換算差額"]),
    (50, ["Ⅴ　現金及び現金同等物の増加額"]),
    (60, ["Ⅵ　現金及び現金同等物の期首残高"]),
    (70, ["Ⅶ　現金及び現金同等物の期末残高"]),
]
GROUPS_0 = [
    (10, ["Ⅰ　営業活動によるキャッシュ・フロー"]),
    (11, ["営業収入", "原材料又は商品の仕入れによる支出", "人件費の支出", "その他の営業収入", "その他の営業支出",
          "未払消費税等の増加（減少）額", "その他"]),
    (12, ["小　計"]),
]
# Kind 0 goes on with lines 26 to 59 of kind 1, numbered 43 higher.
REPEAT_FROM, REPEAT_TO, REPEAT_SHIFT = 26, 59, 43

# The accounts of a line: "account(sign,type)" separated by blanks.
ROWS = {
    2: "9999(+,1)",
    3: "5606(+,2) 6204(+,2)",
    4: "1320(+,2) 1620(+,2)",
    6: "2115(+,2)",
    8: "7101(-,2) 7104(-,2)",
    9: "7201(+,2)",
    11: "7103(-,2)",
    12: "7203(+,2)",
    13: "8101(-,2)",
    14: "8201(+,2)",
    15: "8202(+,2)",
    18: "1141(-,2) 1142(-,2)",
    19: "1201(-,2) 1202(-,2) 1203(-,2) 1204(-,2) 1205(-,2) 1206(-,2)",
    20: "2101(+,2) 2102(+,2)",
    21: "1307(-,2) 2108(+,2) 2112(+,2)",
    22: "2111(+,2)",
    24: "1143(-,2) 1145(-,2) 1147(-,2) 1301(-,2) 1302(-,2) 1304(-,2) 1305(-,2) 1306(-,2) 1308(-,2) 1309(-,2) "
        "1311(-,2) 1603(-,2) 1604(-,2) 1605(-,2) 1607(-,2) 2104(+,2) 2105(+,2) 2106(+,2) 2107(+,2) 2109(+,2) "
        "2110(+,2) 2117(+,2) 2118(+,2) 2119(+,2) 2120(+,2) 2121(+,2) 3501(+,4)",
    26: "7101(+,2) 7104(+,2)",
    27: "7201(-,2)",
    28: "1310(-,2) 1608(-,2) 2114(+,2) 2116(+,2) 2206(+,2) 8301(-,2) 8302(-,2) 8303(-,2) 8304(-,2)",
    31: "1146(-,3)",
    32: "1146(+,4)",
    33: "1401(-,3) 1402(-,3) 1403(-,3) 1404(-,3) 1405(-,3) 1406(-,3) 1407(-,3) 1408(-,3) 1409(-,3) 1409(+,4) "
        "1410(-,3) 1411(-,3) 1412(-,3) 3311(+,4)",
    34: "1401(+,4) 1402(+,4) 1403(+,4) 1404(+,4) 1405(+,4) 1406(+,4) 1407(+,4) 1408(+,4) 1410(+,4) 1411(+,4) "
        "1412(+,4) 1416(+,2) 6204(-,2) 3311(-,3) 8101(+,2) 8201(-,2) 8202(-,2)",
    35: "1602(-,3) 1601(-,3) 3309(+,4)",
    36: "1602(+,4) 1601(+,4) 3309(-,3)",
    37: "1303(-,3) 1606(-,3)",
    38: "1303(+,4) 1606(+,4)",
    39: "1122(-,3) 1123(-,3) 1124(-,3) 1125(-,3) 1127(-,3) 1128(-,3) 1129(-,3) 1130(-,3) 1501(-,3) 1502(-,3) "
        "1503(-,3) 1504(-,3) 1505(-,3) 1506(-,3) 1701(-,3) 1702(-,3) 1703(-,3)",
    40: "1122(+,4) 1123(+,4) 1124(+,4) 1125(+,4) 1127(+,4) 1128(+,4) 1129(+,4) 1130(+,4) 1501(+,4) 1502(+,4) "
        "1503(+,4) 1504(+,4) 1505(+,4) 1506(+,4) 1701(+,4) 1702(+,4) 1703(+,4)",
    43: "2103(+,4)",
    44: "2103(-,3)",
    45: "2202(+,4)",
    46: "2202(-,3)",
    49: "3101(+,4) 3111(+,2) 3201(+,4)",
    50: "3313(+,4) 3314(+,4)",
    51: "3313(-,3) 3314(-,3)",
    52: "2113(-,2)",
    53: "2201(+,4) 2203(+,4) 2204(+,4) 2205(+,4) 2207(+,4) 2301(+,4) 2302(+,4) 3401(+,4) 3402(+,4) 3202(+,4) "
        "3203(+,4) 3301(+,4) 3302(+,4) 3303(+,4) 3304(+,4) 3305(+,4) 3312(+,4) 3315(+,4) 3316(+,4) 3317(+,4)",
    54: "2201(-,3) 2203(-,3) 2204(-,3) 2205(-,3) 2207(-,3) 2301(-,3) 2302(-,3) 3101(-,3) 3201(-,3) 3401(-,3) "
        "3402(-,3) 3202(-,3) 3203(-,3) 3301(-,3) 3302(-,3) 3303(-,3) 3304(-,3) 3305(-,3) 3312(-,3) 3315(-,3) "
        "3317(-,3) 3501(-,3)",
    58: "1101(+,0) 1102(+,0) 1103(+,0) 1104(+,0) 1105(+,0) 1112(+,0) 1113(+,0) 1114(+,0) 1115(+,0) 1116(+,0) "
        "1132(+,0)",
    59: "1101(+,1) 1102(+,1) 1103(+,1) 1104(+,1) 1105(+,1) 1112(+,1) 1113(+,1) 1114(+,1) 1115(+,1) 1116(+,1) "
        "1132(+,1)",
    61: "1141(-,2) 1142(-,2) 1320(+,2) 1308(-,2) 2106(+,2) 2111(+,2) 4101(+,2) 4102(+,2) 4103(+,2) 4104(+,2) "
        "4105(+,2) 4106(+,2) 4107(+,2) 4108(+,2) 4109(+,2) 4110(+,2) 4115(-,2)",
    62: "2101(+,2) 2102(+,2) 5201(-,2) 5202(-,2) 5203(-,2) 5204(-,2) 5205(-,2) 5206(-,2) 5207(-,2) 5208(-,2) "
        "5209(-,2) 5210(-,2) 5215(-,2) 5402(-,2) 5403(-,2) 5404(-,2) 5405(-,2)",
    63: "2115(+,2) 3501(+,4) 5501(-,2) 5502(-,2) 5503(-,2) 5504(-,2) 5505(-,2) 5506(-,2) 5507(-,2) 5508(-,2) "
        "6101(-,2) 6200(-,2) 6201(-,2) 6202(-,2) 6203(-,2) 6215(-,2) 6216(-,2) 6218(-,2)",
    64: "1304(-,2) 2107(+,2) 2109(+,2) 7105(+,2) 7106(+,2)",
    65: "1301(-,2) 1302(-,2) 1305(-,2) 1306(-,2) 1604(-,2) 1605(-,2) 1607(-,2) 2104(+,2) 2105(+,2) 5601(-,2) "
        "5602(-,2) 5603(-,2) 5604(-,2) 5605(-,2) 5607(-,2) 5608(-,2) 5609(-,2) 5610(-,2) 5611(-,2) 5612(-,2) "
        "5613(-,2) 5614(-,2) 5615(-,2) 5616(-,2) 5617(-,2) 5618(-,2) 5619(-,2) 5621(-,2) 6102(-,2) 6103(-,2) "
        "6104(-,2) 6105(-,2) 6106(-,2) 6107(-,2) 6108(-,2) 6109(-,2) 6205(-,2) 6206(-,2) 6207(-,2) 6208(-,2) "
        "6209(-,2) 6210(-,2) 6211(-,2) 6212(-,2) 6213(-,2) 6214(-,2) 6217(-,2) 6219(-,2) 6220(-,2) 6221(-,2) "
        "6222(-,2) 6223(-,2) 6224(-,2) 6225(-,2) 6231(-,2) 7206(-,2)",
    66: "1307(-,2) 1309(-,2) 2108(+,2) 2112(+,2)",
    67: "8104(+,2) 8204(-,2)",
}
# The last four rows of line 34 share one row number: the one its fourth row from the end takes.
SHARED_TAIL_LINE, SHARED_TAIL = 34, 4


def parse(text):
    rows = []
    for item in text.split():
        code, rest = item.split("(")
        sign, ctype = rest.rstrip(")").split(",")
        rows.append((code, sign, int(ctype)))
    return rows


def lines():
    """(CM_REC, kind, group, order, name) of the 102 lines."""
    out = []
    for kind, groups in ((1, GROUPS_1), (0, GROUPS_0)):
        for group, names in groups:
            for order, name in enumerate(names, 1):
                out.append((len(out) + 1, kind, group, order, name))
    for rec, kind, group, order, name in list(out):
        if REPEAT_FROM <= rec <= REPEAT_TO:
            out.append((rec + REPEAT_SHIFT, 0, group, order, name))
    return out


def mapping():
    """(CF_REC, CM_REC, sign, account, type) of the 502 rows, in statement order."""
    by_line = {line: parse(text) for line, text in ROWS.items()}
    for line in range(REPEAT_FROM, REPEAT_TO + 1):
        rows = list(by_line.get(line, []))
        if line == 34:
            rows = rows[:14]
        if line == 54:
            at = rows.index(("3317", "-", 3))
            rows.insert(at, ("3316", "-", 3))
        if rows:
            by_line[line + REPEAT_SHIFT] = rows
    out = []
    number = 0
    for line in sorted(by_line):
        rows = by_line[line]
        for i, (code, sign, ctype) in enumerate(rows):
            if line == SHARED_TAIL_LINE and i > len(rows) - SHARED_TAIL:
                rec = number
            else:
                number += 1
                rec = number
            out.append((rec, line, sign, code, ctype))
    return out


def render():
    text = []
    for rec, kind, group, order, name in lines():
        flags = FLAGS[group] if rec != 2 else (1, 1, 1)
        text.append("INSERT INTO CASHFMST (CM_REC, CM_KIND, CM_GROUP, CM_ORDER, CM_DEL, CM_MKU, CM_MARGIN, CM_NAME1, "
                    "CM_HOSEI) VALUES (%d, %d, %d, %d, %d, %d, %d, '%s', 0);" % ((rec, kind, group, order) + flags + (name,)))
    for rec, line, sign, code, ctype in mapping():
        text.append("INSERT INTO CASHFMKU (CF_REC, CM_REC, CF_CAL, CF_KCODE, CF_CTYPE) VALUES (%d, %d, '%s', '%s', %d);"
                    % (rec, line, sign, code, ctype))
    text.append("COMMIT;")
    return "\n".join(text) + "\n"


def main(argv=None):
    parser = argparse.ArgumentParser(description="the cash-flow master rows of data-set step 0.1.4")
    parser.add_argument("--check", action="store_true", help="compare with the committed file instead of writing it")
    args = parser.parse_args(argv)
    wanted = render()
    if len(lines()) != 102 or len(mapping()) != 502 or max(r[0] for r in mapping()) != 499:
        sys.exit("the tables give %d lines and %d rows" % (len(lines()), len(mapping())))
    if args.check:
        return 0 if OUT.read_text(encoding="utf-8") == wanted else 1
    OUT.write_text(wanted, encoding="utf-8")
    return 0


if __name__ == "__main__":
    sys.exit(main())
