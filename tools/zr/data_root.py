"""Builds a complete data root for the program: system, file-manager and data-set databases from the
schema scripts, the connection settings file, catalogue rows, data-set folders with their status
files, and the program-side files (AppInfo.ini and the registry stand-in).

Demo login: group 10000 (no group entry), operator code 10, password "zarumi".
A second operator, code 11, has job level 5 and an empty password.

An existing root is left alone. The root is built in a sibling folder and renamed into place at the
end, so an interrupted run never leaves a half-built root behind.
"""

import argparse
import datetime
import json
import os
import re
import shutil
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

from zr import reference_rows
from zr.engine import (BUILD_FIREBIRD_ROOT, DB_PASSWORD, DB_USER, ROOT, SCHEMA, BuildError, cp932,  # noqa: F401
                       engine_env, firebird_root, q, run_isql, schema, write_file)
from zr.sqlscript import split_top, statements

FILEOPS_CONF = "zarumi_fileops.conf"
GROUP = 10000
DEMO_LOGIN = (GROUP, 10, "zarumi")

ALL_SETS = ["corp12", "corp11", "medical", "individual", "noopt", "stale", "corp07", "edges", "cloud", "dump",
            "dump801", "relay", "cashbook", "cashpeer", "realestate", "medical377", "medical567", "bumon1", "bumon2",
            "convert1", "convert4", "clinic", "agriculture"]
DEFAULT_SETS = ["corp12", "corp11", "medical", "individual"]


def write_ini(path, sections):
    lines = []
    for name, values in sections:
        lines.append("[%s]" % name)
        lines.extend("%s=%s" % (k, v) for k, v in values)
        lines.append("")
    write_file(path, cp932("\r\n".join(lines)))


# The current schema's triggers that keep a data set's derived rows in step with what the program
# writes: the period totals and branch line counts of the journal, the rows of a new account or branch,
# the prior-year copies of the opening balances. The builder writes those rows itself, complete, so it
# loads a data set with them inactive (else every row would be counted twice or written twice) and
# turns them on afterwards, as a data set in use has them.
UPKEEP_TRIGGERS = ["SIWAKE_AFTER_INSERT", "SIWAKE_AFTER_UPDATE", "KAMOKUMST_AFTER_INSERT", "KAMOKUMST_AFTER_UPDATE2",
                   "SISETUMST_AFTER_INSERT", "SISETUMST_AFTER_INSERT2", "KAMOKUSZ_AFTER_UPDATE",
                   "KAMOKUSZ_AFTER_DELETE2", "KAMOKU_PZ_AFTER_UPDATE"]


def upkeep_off(rows):
    """The builder's rows of a data set of the current schema, loaded with UPKEEP_TRIGGERS inactive."""
    off = "".join("ALTER TRIGGER %s INACTIVE;\n" % t for t in UPKEEP_TRIGGERS)
    on = "".join("ALTER TRIGGER %s ACTIVE;\n" % t for t in UPKEEP_TRIGGERS)
    return off + "COMMIT;\n" + rows + "\nCOMMIT;\n" + on


def create_db(path, schema_name, extra_sql=""):
    return ("CREATE DATABASE %s DEFAULT CHARACTER SET SJIS_0208;\n" % q(path)
            + schema(schema_name) + "\n" + extra_sql + "\nCOMMIT;\n")


# ---------------------------------------------------------------- data sets

class DataSet:
    def __init__(self, key, rec, name, shougou, datatype, codetype, kishu, kimatu, version, code,
                 kana="", siten=0, drop_sql=""):
        self.key, self.rec, self.name, self.shougou = key, rec, name, shougou
        self.datatype, self.codetype, self.kishu, self.kimatu = datatype, codetype, kishu, kimatu
        self.version, self.code, self.kana, self.siten, self.drop_sql = version, code, kana, siten, drop_sql
        self.kaisi, self.kaisino, self.hasuu = kishu, 1, 1   # first input month, SDAI_HASUU1
        self.bumon = 0              # department use: 1 profit-and-loss accounts, 2 every account
        self.departments = []       # (BCODE, BNAME) rows, each kept by every branch
        self.convert = 0            # 1: converted from another program
        self.account_count = 0      # KAMOKUMST rows in all, filled up with numbered accounts
        self.update_lock = 0        # the catalogue's and the status file's update prohibition
        self.nendo = 1              # fiscal term number
        self.catalogue_version = version
        self.extra_sql = ""         # statements after the common rows
        self.catalogue_extra = {}   # further DATALIST columns
        self.status_extra = []      # further DATAINFO keys of the status file
        self.status_share = None    # (SHARE_STATUS, SHARE_OPCODE, SHARE_OPERATOR) of a taken-out set
        self.netdrive = 0
        self.kyoyulock = 0
        self.gassan = 0
        self.assets = []            # (column dict) rows of KS_SISAN
        self.branches = [("", "")]  # the blank row comes from the schema
        self.bench = 0


ACCOUNTS = [
    # KCODE, USERCODE, GROUPM1, KNAME
    ("1111", "111", 1110, "現金"),
    ("1511", "151", 1510, "仮払消費税"),
    ("2511", "251", 2510, "仮受消費税"),
    ("9999", "999", 9990, "諸口"),
    ("3311", "331", 3310, "繰越利益剰余金"),
    ("3312", "332", 3310, "前期繰越利益"),
    ("1801", "181", 1810, "事業主貸"),
    ("2801", "281", 2810, "事業主借"),
    ("3801", "381", 3810, "元入金"),
    ("1401", "401", 1401, "建物"),
    ("1403", "403", 1403, "機械装置"),
    ("1405", "405", 1405, "車両運搬具"),
    ("1406", "406", 1406, "工具器具備品"),
    ("1410", "410", 1410, "一括償却資産"),
    ("1412", "412", 1412, "リース資産"),
    ("1603", "603", 1603, "ソフトウェア"),
    ("1701", "701", 1701, "開業費"),
]
SYSTEM_ACCOUNTS = ["現金", "仮払消費税", "仮受消費税", "諸口", "繰越利益剰余金", "前期繰越利益",
                   "事業主貸", "事業主借", "元入金"]


def d(text):
    return datetime.date.fromisoformat(text)


def asset(rec, kanri, kcode, meisyou, hou, syutodate, syutokin, **more):
    row = {"REC": rec, "SCODE": "", "KANRI": kanri, "KCODE": kcode, "HCODE": " ", "MEISYOU": meisyou,
           "SURYO": 1, "GSHOUHOU": hou, "SYUTODATE": syutodate, "SYUTOKIN": syutokin,
           "KISOKIN": more.pop("KISOKIN", syutokin), "SYOUKIKANSTR": 1, "SYOUKIKANEND": 12}
    row.update(more)
    return row


def corporation_assets():
    """One asset for each schedule and each branch the export tells apart (period 2024-04-01 to 2025-03-31)."""
    return [
        # straight line: new rule; old rule outside the five-year phase; old rule inside it
        asset(1, "A001", "1401", "本社建物", 1, "2010-06-15", 30000000, TAIYOUYY=39, SYOURITU=0.026,
              FUTUSYOUKIN=780000, SYOUKINKEI=780000, MATUMISYOUKIN=18720000, KISYUMISYOUKIN=19500000),
        asset(2, "A002", "1401", "倉庫（旧定額法）", 1, "2000-04-01", 10000000, TAIYOUYY=38, SYOURITU=0.027,
              FUTUSYOUKIN=243000, WARISYOUKIN=0, SYOUKINKEI=243000, MATUMISYOUKIN=2800000),
        asset(3, "A003", "1403", "旧機械　５年均等", 1, "1995-04-01", 2000000, TAIYOUYY=10, SYOURITU=0.1,
              SYOUKINKEI=19999, MATUMISYOUKIN=60001),
        # declining balance: 250 % (acquired 2007-04 to 2012-03), 200 %, the two transition flags, old rule
        asset(4, "B001", "1405", "営業車（２５０％）", 2, "2010-10-01", 3000000, TAIYOUYY=6, SYOURITU=0.417,
              KISOKIN=520000, FUTUSYOUKIN=216840, SYOUKINKEI=216840, MATUMISYOUKIN=303160),
        asset(5, "B002", "1406", "複合機（２００％）", 2, "2015-05-10", 1000000, TAIYOUYY=10, SYOURITU=0.2,
              KISOKIN=300000, KAITEISYUTOKUKAGAKU=300000, FUTUSYOUKIN=75000, SYOUKINKEI=75000,
              MATUMISYOUKIN=225000),
        asset(6, "B003", "1406", "サーバー機器", 2, "2012-04-01", 1200000, TAIYOUYY=5, SYOURITU=0.4,
              KISOKIN=200000, TEIRITU250=1, FUTUSYOUKIN=80000, SYOUKINKEI=80000, MATUMISYOUKIN=120000),
        asset(7, "B004", "1403", "製造ライン①", 2, "2012-04-01", 8000000, TAIYOUYY=10, SYOURITU=0.2,
              KISOKIN=4000000, TEIRITU250=1, TEIRITU200=1, SYUTOKUKAGAKUCHOSEI=5000000,
              FUTUSYOUKIN=800000, SYOUKINKEI=800000, MATUMISYOUKIN=3200000),
        asset(8, "B005", "1405", "旧トラック", 2, "2005-01-20", 4000000, TAIYOUYY=5, SYOURITU=0.369,
              KISOKIN=250000, FUTUSYOUKIN=50000, SYOUKINKEI=50000, MATUMISYOUKIN=200000),
        # equal amortization
        asset(9, "C001", "1701", "開業準備費用", 3, "2023-04-01", 500000, TAIYOUYY=5,
              SYOUKINKEI=100000, MATUMISYOUKIN=300000),
        # lump sum group (no dates are written for it, but the rows still carry one)
        asset(10, "D001", "1410", "パソコン一括", 4, "2024-05-01", 150000, TAIYOUYY=3, SYOUKINKEI=50000),
        asset(11, "D002", "1410", "タブレット一括", 4, "2024-09-01", 180000, TAIYOUYY=3, SYOUKINKEI=60000),
        # small amount: inside the business year (a name of two 16-byte pieces, one of three) and outside
        asset(12, "E001", "1406", "応接セット一式", 5, "2024-08-01", 280000, TAIYOUYY=8, SYOUKINKEI=280000),
        asset(13, "E002", "1406", "会議室用可動式ホワイトボード大型セット", 5, "2024-11-20", 250000, TAIYOUYY=5,
              SYOUKINKEI=250000),
        asset(14, "E003", "1406", "前期の小額資産", 5, "2023-12-01", 200000, TAIYOUYY=5, SYOUKINKEI=0),
        # lease
        asset(15, "F001", "1412", "リース複写機", 6, "2022-10-01", 3600000, TAIYOUYY=5, ZANKAHOSYOUGAKU=0,
              FUTUSYOUKIN=720000, SYOUKINKEI=720000, MATUMISYOUKIN=1620000),
    ]


def period2006_assets():
    """Assets of a business year 2006-10-01 to 2007-09-30 (the five-year phase cannot apply yet)."""
    return [
        # old rule, book value already at five percent: outside the phase only because of the period
        asset(1, "G001", "1401", "旧事務所", 1, "1990-04-01", 5000000, TAIYOUYY=24, SYOURITU=0.042,
              SYOUKINKEI=0, MATUMISYOUKIN=250000),
        # declining balance acquired within the 250 % years, five months used
        asset(2, "G002", "1405", "配送車", 2, "2007-05-01", 2400000, TAIYOUYY=6, SYOURITU=0.417,
              SYOUKIKANSTR=8, FUTUSYOUKIN=417000, SYOUKINKEI=417000, MATUMISYOUKIN=1983000),
        # lump sum whose third leaves a fraction (rounded up by this data set)
        asset(3, "G003", "1410", "ＰＣ一括", 4, "2007-02-01", 100000, TAIYOUYY=3, SYOUKINKEI=33334),
    ]


def edge_assets():
    """The branches the corporation's set leaves out (period 2024-04-01 to 2025-03-31, rounding down)."""
    rows = [
        # 200 % table by date, no flag: guarantee amount equal to the adjusted amount
        asset(1, "H001", "1406", "検査装置", 2, "2012-04-01", 1000000, TAIYOUYY=10, SYOURITU=0.2,
              KISOKIN=327600, FUTUSYOUKIN=65520, SYOUKINKEI=65520, MATUMISYOUKIN=262080),
        # acquired in the 250 % years, switched to the 200 % table with an adjusted cost; revised cost input
        asset(2, "H002", "1403", "包装機", 2, "2010-07-01", 2000000, TAIYOUYY=8, SYOURITU=0.25,
              KISOKIN=300000, TEIRITU200=1, SYUTOKUKAGAKUCHOSEI=1234567, KAITEISYUTOKUKAGAKU=350000,
              ISINPKAITEISYUTOKUKAGAKU=1, KAITEISYUTOKUKAGAKU_INPUT=360000, FUTUSYOUKIN=120240,
              SYOUKINKEI=120240, MATUMISYOUKIN=179760),
        # old rule inside the five-year phase
        asset(3, "H003", "1405", "旧営業車", 2, "2003-04-01", 1000000, TAIYOUYY=6, SYOURITU=0.319,
              KISOKIN=40000, FUTUSYOUKIN=9999, SYOUKINKEI=9999, MATUMISYOUKIN=30001),
        # fully depreciated: no depreciation this year, the memorandum yen remains
        asset(4, "H004", "1406", "償却済み棚", 1, "2014-04-01", 600000, TAIYOUYY=10, SYOURITU=0.1,
              SYOUKINKEI=0, MATUMISYOUKIN=1),
        # lump sum whose third leaves a fraction (truncated by this data set)
        asset(10, "I001", "1410", "複合機一括", 4, "2024-06-01", 100000, TAIYOUYY=3, SYOUKINKEI=33333),
        asset(11, "I002", "1410", "端末一括", 4, "2024-12-01", 200002, TAIYOUYY=3, SYOUKINKEI=66667),
        # acquired before the first day serial (1899-12-30): no era, the Gregorian year; one in the
        # five-year phase, one outside it
        asset(5, "H005", "1401", "明治の蔵", 1, "1890-06-01", 1000000, TAIYOUYY=50, SYOURITU=0.02,
              SYOUKINKEI=9999, MATUMISYOUKIN=30001),
        asset(6, "H006", "1401", "旧社屋", 1, "1899-12-29", 2000000, TAIYOUYY=50, SYOURITU=0.02,
              FUTUSYOUKIN=36000, WARISYOUKIN=0, SYOUKINKEI=36000, MATUMISYOUKIN=500000),
        # a cost whose ten percent is held as 1.0000 before the truncation to yen
        asset(7, "H007", "1406", "端数資産", 1, "2000-04-01", 9.9995, TAIYOUYY=5, SYOURITU=0.2,
              SYOUKINKEI=0, MATUMISYOUKIN=0),
    ]
    # useful lives at the ends of the rate tables and outside them
    for i, life in enumerate([0, 1, 2, 101, -1]):
        rows.append(asset(20 + i, "J%03d" % (i + 1), "1406", "耐用年数%d" % life, 2, "2020-04-01", 100000,
                          TAIYOUYY=life, SYOURITU=1.0, KISOKIN=50000, FUTUSYOUKIN=49999, SYOUKINKEI=49999,
                          MATUMISYOUKIN=1))
    return rows


# The cloud-shared data set's communication values, and what the membership service holds for it.
CLOUD_HOLDER, CLOUD_PASSWORD, CLOUD_LINE, CLOUD_TIME = "ABCD12345678", "abc123", 3, "2024-05-01 10:00:00"
CASHBOOK_HOLDER, CASHBOOK_PASSWORD = "EFGH56781234", "xyz789"
RELAY_PASSWORD = "relay-pw"
# The relay set's communication values: a data set that sends and receives through the relay areas.
RELAY_HOLDER, RELAY_SET_PASSWORD = "RELA12345678", "rel123"
MEMBER_STATE = "member_state.json"
NO_TIME = "0000/00/00 00:00:00"


def cloud_sql():
    return "\n".join([
        "UPDATE ACCDEF1 SET WEB_HOLDER=%s, PASWORD=%s, CLOUD_LINE=%d, CLOUD_TIME=%s WHERE REC=1;"
        % (q(CLOUD_HOLDER), q(CLOUD_PASSWORD), CLOUD_LINE, q(CLOUD_TIME)),
        "UPDATE TUSIN_ID SET HOLDER=%s, PASWORD=%s WHERE REC=1;" % (q(CASHBOOK_HOLDER), q(CASHBOOK_PASSWORD)),
        "INSERT INTO ACCREG (AGROUP, ACODE, ATYPE, ATEXT) VALUES ('通信設定', 'クラウド区分', '整数', '0');",
    ]) + "\n"


def relay_sql():
    return ("UPDATE ACCDEF1 SET WEB_HOLDER=%s, PASWORD=%s, CLOUD_LINE=0 WHERE REC=1;\n"
            % (q(RELAY_HOLDER), q(RELAY_SET_PASSWORD)))


def cash_sql(peer, lines=0):
    """A company keeping its cash book: sub-accounts of the cash account with opening balances, cash
    entries valid, deleted and linked (the sender's are others) with the period totals they make, two
    description categories and one partner category (the receiving set's with entries, a quote in one
    text). Branch, sub-account and department "none" are a single blank, as the program writes them.
    lines: the sender's further generated cash journal lines (see cash_lines_sql)."""
    out = [
        "UPDATE SISETUMST SET SCODE=' ' WHERE SCODE='';",
        "UPDATE BUMONMST SET BCODE=' ' WHERE BCODE='';",
        "UPDATE HOJOMST SET HCODE=' ' WHERE HCODE='';",
        "INSERT INTO HOJOMST (KCODE, HCODE, HNAME) VALUES ('1111', '01', '小口現金');",
        "INSERT INTO HOJOMST (KCODE, HCODE, HNAME) VALUES ('1111', '02', '本店金庫');",
        "INSERT INTO KAMOKU_SZ (SCODE, KCODE, HCODE, BCODE, KAISIZAN) VALUES (' ', '1111', ' ', ' ', 500000);",
        "INSERT INTO KAMOKU_SZ (SCODE, KCODE, HCODE, BCODE, KAISIZAN) VALUES (' ', '1111', '01', ' ', %d);"
        % (120000 if peer else 100000),
        "INSERT INTO KAMOKU_SZ (SCODE, KCODE, HCODE, BCODE, KAISIZAN) VALUES (' ', '1111', '02', ' ', 400000);",
        "INSERT INTO KAMOKU_SZ (SCODE, KCODE, HCODE, BCODE, KAISIZAN) VALUES (' ', '9999', ' ', ' ', 0);",
    ]
    # (entry, date, amount, text, deleted, linked)
    entries = ([(1, "2024-04-05", 3000, "切手代", 0, 0), (2, "2024-04-12", 15000, "事務用品", 0, 0),
                (3, "2024-05-01", 8000, "交通費", 0, 0)] if peer else
               [(1, "2024-04-03", 5000, "会議費", 0, 0), (2, "2024-04-10", 2000, "取消した支払", 1, 0),
                (3, "2024-04-20", 7000, "振替の現金", 0, 1)])
    # Entries outside tax (code 910): the amount is the amount without tax, the tax 0.
    row = "INSERT INTO SIWAKE (REC, SWKREC, SWKNO, DELFLG, TAISHAKU, HIZUKE, MNUM, KESSAN, SDAYNUM, MDAYNUM, DNUM, " \
          "SNUM, SCODE, SITREC, KGROUP, KCODE, HCODE, BCODE, KNAME, R_KGROUP, R_KCODE, R_HCODE, R_BCODE, R_KNAME, " \
          "TAXCODE, R_TAXCODE, NUK, R_NUK, KINGAKU, ZEIGAKU, ZEIRITUNO, AUTCALCU, TAXCALCU, OLDRATE, TEKTEXT, " \
          "LINKKUB, LINKREC, CTIME, RTIME, OPCODE) VALUES (%d, %d, %d, %d, %d, %s, %d, 0, 1, 1, 0, 0, ' ', %d, " \
          "%s, %s, %s, ' ', %s, %s, %s, %s, ' ', %s, 910, 910, %d, %d, %d, 0, 0, 0, 0, 0, %s, %d, %d, " \
          "'2024-04-01 09:00:00', '2024-04-01 09:00:00', 10);"
    for w, day, amount, text, deleted, linked in entries:
        cash, other = ("'1110'", "'1111'", "'01'", "'現金'"), ("'9990'", "'9999'", "' '", "'諸口'")
        month = (int(day[5:7]) - 4) % 12
        for side, (a, b) in ((1, (other, cash)), (2, (cash, other))):
            out.append(row % ((2 * w - 2 + side, w, w, deleted, side, q(day), month + month // 3 + 1, w) + a + b
                              + (amount, amount, amount, q(text), 1 if linked else 0, w if linked else 0)))
    if peer and lines // 2 > 0:
        out.append(cash_lines_sql(len(entries) + 1, lines // 2))
        out.append("SET GENERATOR SIWAKE_REC_GEN TO %d;" % (len(entries) + lines // 2))
    else:
        out.append("SET GENERATOR SIWAKE_REC_GEN TO %d;" % len(entries))
    # The period totals of the live entries, debit and credit without tax.
    out.append("INSERT INTO KAMOKU_MS (SCODE, KCODE, HCODE, BCODE, MNUM, KAR_NUK, KAS_NUK) "
               "SELECT SCODE, KCODE, HCODE, BCODE, MNUM, SUM(IIF(TAISHAKU=1, NUK, 0)), SUM(IIF(TAISHAKU=2, NUK, 0)) "
               "FROM SIWAKE WHERE DELFLG=0 GROUP BY SCODE, KCODE, HCODE, BCODE, MNUM;")
    if peer:
        # Its relay send registers ENTTEXT as the area's name: the company name, as a cash book's own
        # send registers it, so the receiving set sees the same company (its own ENTTEXT is shorter).
        out.append("UPDATE ACCDEF1 SET WEB_HOLDER=%s, PASWORD=%s, ENTTEXT='現金商事株式会社' WHERE REC=1;"
                   % (q(CASHBOOK_HOLDER), q(CASHBOOK_PASSWORD)))
        # The sender's own dictionaries: the same categories under its own names, one entry.
        out += [
            "INSERT INTO TEKDICTI (CREC, SCODE, SORTCODE, TEXT) VALUES (1, '', 1, '送信元経費');",
            "INSERT INTO TEKDICTI (CREC, SCODE, SORTCODE, TEXT) VALUES (2, '', 2, '送信元売上');",
            "INSERT INTO TEKDIC (TEKCODE, CREC, KANA, TEXT, SCODE) VALUES (1, 1, 'ｿｳｼﾝ', '送信元の摘要', '');",
            "INSERT INTO TORDICTI (CREC, SCODE, SORTCODE, TEXT) VALUES (1, '', 1, '送信元仕入先');",
        ]
    else:
        out.append("UPDATE ACCDEF1 SET WEB_HOLDER='', PASWORD='' WHERE REC=1;")
        out += [
            "INSERT INTO TEKDICTI (CREC, SCODE, SORTCODE, TEXT) VALUES (1, '', 1, '経費');",
            "INSERT INTO TEKDICTI (CREC, SCODE, SORTCODE, TEXT) VALUES (2, '', 2, '売上');",
            "INSERT INTO TEKDIC (TEKCODE, CREC, KANA, TEXT, SCODE, KAR_KCODE, KAR_HCODE) "
            "VALUES (1, 1, 'ｷｯﾃ', '切手代', '', '9999', ' ');",
            "INSERT INTO TEKDIC (TEKCODE, CREC, KANA, TEXT, SCODE, KAS_KCODE, KAS_HCODE) "
            "VALUES (2, 1, 'ｺｳﾂｳ', '交通費\"バス\"', '', '1111', '01');",
            "INSERT INTO TEKDIC (TEKCODE, CREC, KANA, TEXT, SCODE) VALUES (3, 2, 'ｹﾞﾝｷﾝ', '現金売上', '');",
            "INSERT INTO TORDICTI (CREC, SCODE, SORTCODE, TEXT) VALUES (1, '', 1, '仕入先');",
            "INSERT INTO TORDIC (TEKCODE, CREC, KANA, MCODE, TEXT, TEKTEXT, SCODE) "
            "VALUES (1, 1, 'ﾌﾞﾝｸﾞ', 1, '文具店', '事務用品', '');",
        ]
    out.append("UPDATE TUSIN_ID SET HOLDER=%s, PASWORD=%s WHERE REC=1;" % (q(CASHBOOK_HOLDER), q(CASHBOOK_PASSWORD)))
    return "\n".join(out) + "\n"


def cash_lines_sql(first, count):
    """The cash-book sender's generated entries first ... first + count - 1 (lines 2W - 1 and 2W), made
    inside the engine, every day of the period in turn, of all four kinds the merge tells apart, by W
    modulo 8: 0-3 valid and made there, 4-5 deleted and made there, 6 valid and sent from the receiving
    set (its valid entry 1, line 1), 7 deleted and sent from it (its linked entry 3, line 5)."""
    line = ("    INSERT INTO SIWAKE (REC, SWKREC, SWKNO, DELFLG, TAISHAKU, HIZUKE, MNUM, KESSAN, SDAYNUM, MDAYNUM,\n"
            "      DNUM, SNUM, SCODE, SITREC, KGROUP, KCODE, HCODE, BCODE, KNAME, R_KGROUP, R_KCODE, R_HCODE, R_BCODE,\n"
            "      R_KNAME, TAXCODE, R_TAXCODE, NUK, R_NUK, KINGAKU, ZEIGAKU, ZEIRITUNO, AUTCALCU, TAXCALCU, OLDRATE,\n"
            "      TEKTEXT, LINKKUB, LINKREC, RESERVE1, CTIME, RTIME, OPCODE)\n"
            "    VALUES (2 * :W - %d, :W, :W, :D, %d, :H, :M, 0, 1, 1, 0, 0, ' ', :W, %s, 910, 910, :A, :A, :A, 0,\n"
            "      0, 0, 0, 0, '現金取引' || :W, 0, 0, :R, '2024-04-01 09:00:00', '2024-04-01 09:00:00', 10);\n")
    other, cash = "'9990', '9999', ' ', ' ', '諸口'", "'1110', '1111', '01', ' ', '現金'"
    return ("SET TERM ^ ;\nEXECUTE BLOCK AS\nDECLARE W INTEGER = %d;\nDECLARE D INTEGER;\nDECLARE R INTEGER;\n"
            "DECLARE H DATE;\nDECLARE M INTEGER;\nDECLARE A INTEGER;\nBEGIN\n"
            "  WHILE (W < %d) DO\n  BEGIN\n"
            "    D = IIF(MOD(W, 8) IN (4, 5, 7), 1, 0);\n"
            "    R = DECODE(MOD(W, 8), 6, 1, 7, 5, 0);\n"
            "    H = DATEADD(MOD(W, 365) DAY TO DATE '2024-04-01');\n"
            "    M = MOD(EXTRACT(MONTH FROM H) + 8, 12);\n"
            "    M = M + M / 3 + 1;\n"
            "    A = 1000 + MOD(W, 9000);\n"
            % (first, first + count)
            + line % (1, 1, other + ", " + cash) + line % (0, 2, cash + ", " + other)
            + "    W = W + 1;\n  END\nEND\n^\nSET TERM ; ^")


def member_state(sets):
    """The state file of the membership fake (tools/netfakes.py, ZR_NET_MEMBER_STATE) that matches the
    cloud-shared and the relay data sets. The cloud set's area holds what the set's own cloud-share send
    (1823) at CLOUD_TIME left there, so the listed send time equals the set's CLOUD_TIME to the second;
    the cash-book ID is known with empty areas. The relay set's ID has its ten areas empty. Every ID
    logs in to the relay FTP with RELAY_PASSWORD."""
    slash = lambda day: day.replace("-", "/")
    ids = {}
    for ds in sets:
        if ds.key == "cloud":
            area = {"name": ds.name, "term": str(ds.nendo), "start": slash(ds.kishu), "end": slash(ds.kimatu),
                    "send_time": slash(CLOUD_TIME), "receive_time": NO_TIME, "password": CLOUD_PASSWORD,
                    "version": "%02d%02d" % ds.version[:2], "share": "1"}
            ids[CLOUD_HOLDER] = {"relay_password": RELAY_PASSWORD, "areas": {str(CLOUD_LINE): area}}
            ids[CASHBOOK_HOLDER] = {"relay_password": RELAY_PASSWORD, "areas": {}}
        elif ds.key == "relay":
            ids[RELAY_HOLDER] = {"relay_password": RELAY_PASSWORD, "areas": {}}
        elif ds.key in ("cashbook", "cashpeer"):
            ids[CASHBOOK_HOLDER] = {"relay_password": RELAY_PASSWORD, "areas": {}}
    return {"ids": ids}


# Texts the analysis dump must carry over unchanged: an apostrophe and a backslash (escaped by the
# dump), and characters whose CP932 and Unicode forms differ.
EDGE = "ザルミ'商事\\～①㈱"
EDGE_PLAIN = "商事～①㈱"        # for columns the dump quotes without escaping
DUMP801_DROP = ("ALTER TABLE KAMOKU_MS DROP BYOSAN2, DROP BYOSAN3;\n"
                "DROP TABLE JOBCONTROL2;\nDROP TABLE AOPRO_YOSAN_KANRI;\nDROP TABLE AOPRO_KAMOKU_YOSAN;\n"
                "DROP TABLE AOPRO_YOSAN_KIHONRULE;\nDROP TABLE KAMOKU_KOSEI_GROUP;\n"
                "DROP TABLE VELMORA_YOJITU_HYOKARULE;\n")


def dump_sql(journals, old):
    """Rows in every table of the analysis dump: NULLs in plain, quoted, text and date columns, the
    dates 1899-12-31 and 2040-01-01, 250 rows in a batched table, no chart row for 100009999, twelve
    tax payment rules, settings of the service's own group, and the journal generated in the engine."""
    e = q(EDGE)
    # The settings tables the dump reads hold this set's own rows in place of the reference rows.
    out = ["DELETE FROM %s;" % t for t in ("ACCTOTALNAME", "TAXMST", "VELMORA_HIKAKU", "VELMORA_HIKAKU_COL",
                                           "VELMORA_YOJITUHENDOU", "KAMOKU_KOSEI_GROUP",
                                           "VELMORA_YOJITU_HYOKARULE")] + [
        # ACCDEF1: a text with every awkward character, NULLs of each form, the date bounds
        "UPDATE ACCDEF1 SET ADD1=%s, TANTOU=NULL, GENGOU_NAME=NULL, AO_ADD1=NULL, CHG_DAYS1=NULL, "
        "CHG_DAYS2='1899-12-31', CHG_DAYS3='2040-01-01', YAKUMEI1=%s WHERE REC=1;" % (e, q(EDGE_PLAIN)),
        "INSERT INTO BUMONMST (BCODE, BNAME, XSTR, KENSAKU_KEY) VALUES ('01', %s, NULL, NULL);" % e,
        "INSERT INTO BUMONMST (BCODE, BNAME) VALUES ('00', '共通');",
        "INSERT INTO SISETUMST (SCODE, SNAME, ADDUP, XSTR1, XSTR7) VALUES ('01', %s, NULL, NULL, 'x');" % e,
        "INSERT INTO SISETUBUM (SCODE, BCODE, HAIBUN) VALUES ('01', '01', NULL);",
        "INSERT INTO SISETUGROUP (GCODE, GNAME) VALUES ('G1', %s);" % e,
        "INSERT INTO SISETUGROUPLIST (GCODE, SCODE) VALUES ('G1', '01');",
        "INSERT INTO HOJOMST (KCODE, HCODE, HKANA, HNAME, RTIME) VALUES ('1111', '01', NULL, %s, '1899-12-31 00:00:00');"
        % e,
        "UPDATE KAMOKUMST SET KKANA=%s, SIKINGURIKUBUN='x1', RTIME='2040-01-01 12:00:00' WHERE KCODE='1111';" % e,
        "INSERT INTO ACCDEF5 (SCODE, BCODE, MNUM, NUM1, NUM2) VALUES (' ', ' ', 1, 12, NULL);",
        "INSERT INTO ACCDEF5 (SCODE, BCODE, MNUM, NUM1) VALUES (' ', ' ', 2, 13);",
        "INSERT INTO ACCREG (AGROUP, ACODE, ATYPE, ATEXT) VALUES ('環境設定', '表示', '文字', %s);" % q(EDGE_PLAIN),
        "INSERT INTO ACCREG (AGROUP, ACODE, ATYPE, ATEXT) VALUES ('経営ベルモラ', '接続先', '文字', 'host');",
        "INSERT INTO ACCREG (AGROUP, ACODE, ATYPE, ATEXT) VALUES ('経営ベルモラ', '最終送信', '文字', '2024');",
        "INSERT INTO ACCTOTALNAME (REC, KGROUP, KOUMOKU, PLUSNAME) VALUES (1, '1180', '当座資産', '当座資産合計');",
        "INSERT INTO BUNSEKI_SYUKEIHYO (RECKEY, CODE, TITLE) VALUES (7, 'B1', '分析表');",
        "INSERT INTO BUNSEKI_SYUKEIHYO (RECKEY, CODE, TITLE, SYUKEIKBN) VALUES (3, 'A1', '集計表', NULL);",
        # a chart row of another operation code only: the dump writes its default row
        "INSERT INTO CHARTINF (OPCODE, CTYPE1, BAKCOL) VALUES (100000010, 4, 255);",
        "INSERT INTO EXTERKS (REC, KUBUN, KGROUP, SUBREC, KNAME1) VALUES (1, 0, '4100', 3, %s);" % q(EDGE_PLAIN),
        "INSERT INTO FINMST (F_CODE, F_REC, F_KUBU, F_CAD, F_TEXT) VALUES (1, 1, 'A', 0, '売上高');",
        "INSERT INTO GROUPMST (GCODE, GNAME) VALUES ('G1', '営業グループ');",
        "INSERT INTO GROUPLIST (GCODE, BCODE) VALUES ('G1', '01');",
        "INSERT INTO HIKAKU_PATTERN (PCODE, PNAME, JIGYOKBN) VALUES ('P1', '比較', 0);",
        "INSERT INTO HIKAKU_BUMON (PCODE, BCODE, NUMBER) VALUES ('P1', '01', 1);",
        "INSERT INTO HIKAKU_GROUP (PCODE, GCODE, NUMBER) VALUES ('P1', 'G1', NULL);",
        "INSERT INTO HIKAKU_SISETU (PCODE, SCODE, NUMBER) VALUES ('P1', '01', 1);",
        "INSERT INTO HIKAKU_SISETU_GROUP (PCODE, GCODE, JIGYOKBN, NUMBER) VALUES ('P1', 'G1', 0, 1);",
        "INSERT INTO HIKAKU_SISETU_PATTERN (PCODE, PNAME, JIGYOKBN) VALUES ('P1', '施設比較', 1);",
        "INSERT INTO KAKOZAN (NENDO, SCODE, BCODE, KCODE, HCODE, KISHU, KOMIZAN_1, HAIBUN_16) "
        "VALUES (2023, ' ', ' ', '1111', ' ', 1000, 2000, NULL);",
        "INSERT INTO KAMOKU_TAX (SCODE, BCODE, KKUBUN, MNUM, KAR, KAS) VALUES (' ', ' ', 1, 1, 100, NULL);",
        "INSERT INTO MB_KMKGROUP (GCODE, KCODE) VALUES ('M1', '1111');",
        "INSERT INTO SIWAKE2 (REC, SWKREC, LINKKEY, LINKKUB, LINKREC) VALUES (1, 1, NULL, NULL, 3);",
        "INSERT INTO SWK_SEARCH (REC, NAME, KIND, STYPE, SSTR) VALUES (1, %s, 0, 1, 'KCODE=1111');" % e,
        "INSERT INTO TAXMST (TAX_CODE, TAX_REC, TAX_GNAM, TAX_NAME, TAX_NAME2) VALUES (910, 1, '対象外', '対象外', NULL);",
        "INSERT INTO MSD_HOUKOKU (MDGROUP, MDCODE, MDTYPE, MDTEXT1, MDTEXT2) VALUES ('報告', '施設', '文字', %s, NULL);"
        % e,
    ]
    for rec, num, name in [(1, 1, "過去3ヶ月"), (2, 2, "過去6ヶ月"), (3, 3, "過去12ヶ月")]:
        out.append("INSERT INTO VELMORA_HIKAKU_COL (REC, NUM, MEISHOU) VALUES (%d, %d, %s);" % (rec, num, q(name)))
    out.append("INSERT INTO VELMORA_HIKAKU (REC, BUNRUI, MEISHOU, TANIMEI, BADRATE, BADKIND, GOODRATE, GOODKIND, "
               "GROUPA1, GROUPA2, GROUPB1, GROUPB2) VALUES (1, 1, '売上総利益率', '％', 0.95, 0, 1.05, 1, '4100', "
               "'5820', '', NULL);")
    for rec, name, r1, k1, r2, k2 in [(1, "売    上", 0.95, 0, 1.05, 1), (2, "変 動 費", 1.05, 1, 0.95, 0)]:
        out.append("INSERT INTO VELMORA_YOJITUHENDOU (REC, MEISHOU, RATE1, KIND1, RATE2, KIND2) "
                   "VALUES (%d, %s, %s, %d, %s, %d);" % (rec, q(name), r1, k1, r2, k2))
    # journal archives: one entry each, with NULLs in their text and date columns
    for table in ("KAKOSIWAKE1", "KAKOSIWAKE2"):
        for rec, side in ((1, 1), (2, 2)):
            out.append("INSERT INTO %s (REC, SWKREC, SWKNO, DELFLG, TAISHAKU, HIZUKE, MNUM, SCODE, KCODE, HCODE, "
                       "KNAME, KINGAKU, TEKTEXT, CTIME, RTIME) VALUES (%d, 1, 1, 0, %d, '2023-05-01', 2, ' ', '1111', "
                       "' ', %s, 5000, %s, NULL, '2040-01-01 00:00:00');"
                       % (table, rec, side, q("現金"), e if rec == 1 else "NULL"))
    # the balances of every account per branch, and a batched table of 250 rows
    ms = 0
    for kcode, _user, _group, _name in ACCOUNTS:
        out.append("INSERT INTO KAMOKU_SZ (SCODE, KCODE, HCODE, BCODE, KAISIZAN, HAIBUN01, KAKOZAN) "
                   "VALUES (' ', %s, ' ', ' ', 10000, 100, NULL);" % q(kcode))
        for mnum in range(1, 17):
            if ms < 250:
                ms += 1
                out.append("INSERT INTO KAMOKU_MS (SCODE, KCODE, HCODE, BCODE, MNUM, KAR_NUK, KAS_NUK, BYOSAN%s) "
                           "VALUES (' ', %s, ' ', ' ', %d, %d, %s, 0%s);"
                           % ("" if old else ", BYOSAN2", q(kcode), mnum, ms * 100, "NULL" if ms == 1 else "0",
                              "" if old else ", 7"))
    if not old:
        out += [
            "INSERT INTO JOBCONTROL2 (LEVELNO, PROC_ID, PROC_OPTION) VALUES (200, 'XqSiwakeNyuryoku', '');",
            "INSERT INTO JOBCONTROL2 (LEVELNO, PROC_ID, PROC_OPTION) VALUES (200, 'XqMotocho', 'SyoriType=1');",
            "INSERT INTO JOBCONTROL2 (LEVELNO, PROC_ID, PROC_OPTION) VALUES (1200, 'XqIryo', '');",
            "INSERT INTO AOPRO_YOSAN_KANRI (FYOSAN_ID, FYOSAN_NAME, FYOSAN_HOUHOU, FZOUGENRITU) "
            "VALUES (1, %s, 1, NULL);" % e,
            "INSERT INTO AOPRO_KAMOKU_YOSAN (FYOSAN_ID, FNENDO, FSCODE, FKCODE, FHCODE, FBCODE, FMNUM, FYOSAN) "
            "VALUES (1, 2024, ' ', '1111', ' ', ' ', 1, 50000);",
            "INSERT INTO KAMOKU_KOSEI_GROUP VALUES ('法人税等', '8301', ' ');",
            "INSERT INTO KAMOKU_KOSEI_GROUP VALUES ('未払金／未払費用', '2104', ' ');",
            "INSERT INTO VELMORA_YOJITU_HYOKARULE VALUES ('4800', '売上', 0.95, 0, 1.05, 1);",
            "INSERT INTO VELMORA_YOJITU_HYOKARULE VALUES ('5100', %s, 1.05, 1, 0.95, 0);" % e,
        ]
        rule = ("INSERT INTO AOPRO_YOSAN_KIHONRULE (FKOMOKU, FROW, FKBN, FWARIAI, FSITE, FMEMO, FHIZUKE, FKINGAKU) "
                "VALUES (%s, %d, %s, %s, %d, %s, %s, %d);")
        out.append(rule % (q("売上債権"), 1, q("現金"), "100.0", 0, q(EDGE), "'1899-12-31'", 0))
        out.append(rule % (q("売上債権"), 2, q("掛"), "0.0", 2, "NULL", "NULL", 0))
        # twelve tax payment rules, the dump writes the first ten by date
        for n in range(1, 13):
            out.append(rule % (q("納税"), n, q("現金"), "100", 0, q("第%d回" % n),
                               q("2024-%02d-15" % (13 - n)), n * 1000))
        out.append(rule % (q("その他"), 1, q("現金"), "100", 0, "''", "'2040-01-01'", 500))
    # the journal: entries 1 ... journals/2, lines 2W - 1 and 2W, generated inside the engine
    entries = journals // 2
    out.append(
        "SET TERM ^ ;\nEXECUTE BLOCK AS\nDECLARE W INTEGER = 1;\nBEGIN\n"
        "  WHILE (W <= %d) DO\n  BEGIN\n"
        "    INSERT INTO SIWAKE (REC, SWKREC, SWKNO, DELFLG, TAISHAKU, HIZUKE, MNUM, KESSAN, SDAYNUM, MDAYNUM, DNUM,\n"
        "      SNUM, SCODE, SITREC, KGROUP, KCODE, HCODE, BCODE, KNAME, R_KGROUP, R_KCODE, R_HCODE, R_BCODE, R_KNAME,\n"
        "      NUK, R_NUK, KINGAKU, ZEIGAKU, TEKTEXT, LINKKUB, LINKREC, CTIME, RTIME, OPCODE)\n"
        "    VALUES (2 * :W - 1, :W, :W, 0, 1, DATEADD(MOD(:W, 365) DAY TO DATE '2024-04-01'), 1, 0, 1, 1, 0, 0, ' ',\n"
        "      :W, '1110', '1111', ' ', ' ', '現金', '9990', '9999', ' ', ' ', '諸口', 1000 + :W, 1000 + :W,\n"
        "      1000 + :W, 0, '取引' || :W, 0, 0, '2024-04-01 09:00:00', '2024-04-01 09:00:00', 10);\n"
        "    INSERT INTO SIWAKE (REC, SWKREC, SWKNO, DELFLG, TAISHAKU, HIZUKE, MNUM, KESSAN, SDAYNUM, MDAYNUM, DNUM,\n"
        "      SNUM, SCODE, SITREC, KGROUP, KCODE, HCODE, BCODE, KNAME, R_KGROUP, R_KCODE, R_HCODE, R_BCODE, R_KNAME,\n"
        "      NUK, R_NUK, KINGAKU, ZEIGAKU, TEKTEXT, LINKKUB, LINKREC, CTIME, RTIME, OPCODE)\n"
        "    VALUES (2 * :W, :W, :W, 0, 2, DATEADD(MOD(:W, 365) DAY TO DATE '2024-04-01'), 1, 0, 1, 1, 0, 0, ' ',\n"
        "      :W, '9990', '9999', ' ', ' ', '諸口', '1110', '1111', ' ', ' ', '現金', 1000 + :W, 1000 + :W,\n"
        "      1000 + :W, 0, '取引' || :W, 0, 0, '2024-04-01 09:00:00', '2024-04-01 09:00:00', 10);\n"
        "    W = W + 1;\n  END\nEND\n^\nSET TERM ; ^" % entries)
    out.append("SET GENERATOR SIWAKE_REC_GEN TO %d;" % entries)
    if entries >= 2:
        out.append("UPDATE SIWAKE SET TEKTEXT=%s, CTIME=NULL, LINKKEY=NULL WHERE SWKREC=1;" % e)
        out.append("UPDATE SIWAKE SET TEKTEXT=NULL, HIZUKE='2040-01-01', RTIME='1899-12-31 00:00:00' WHERE SWKREC=2;")
    return "\n".join(out) + "\n"


def make_sets(names, bench, data_dir, journals=1000, cash_lines=0):
    sets = []
    rec = 0

    def add(ds):
        sets.append(ds)
        return ds

    for name in names:
        rec += 1
        if name == "corp12":
            ds = add(DataSet(name, rec, "デモ株式会社", "デモ株式会社", 1, 1, "2024-04-01", "2025-03-31",
                             (12, 0, 0), "D001", kana="デモカブシキガイシャ"))
            ds.assets = corporation_assets()
        elif name == "corp11":
            ds = add(DataSet(name, rec, "旧版商事", "旧版商事株式会社", 1, 1, "2019-04-01", "2020-03-31",
                             (11, 1, 0), "D002", drop_sql="ALTER TABLE ACCDEF1 DROP READ_ONLY;\n"))
            ds.assets = corporation_assets()[:2]
        elif name == "medical":
            ds = add(DataSet(name, rec, "医療法人デモ会", "医療法人デモ会", 3, 1, "2024-04-01", "2025-03-31",
                             (12, 0, 0), "D003", siten=1))
            ds.branches = [("00", "法人全体", 0), ("01", "デモ病院", 1), ("02", "デモ診療所", 1)]
            ds.assets = [asset(1, "M001", "1403", "ＣＴ装置", 2, "2020-07-01", 50000000, SCODE="01", TAIYOUYY=6,
                               SYOURITU=0.333, KISOKIN=15000000, SYOUKINKEI=4995000, MATUMISYOUKIN=10005000),
                         asset(2, "M002", "1401", "診療所建物", 1, "2018-04-01", 80000000, SCODE="02", TAIYOUYY=39,
                               SYOURITU=0.026, SYOUKINKEI=2080000, MATUMISYOUKIN=62320000)]
        elif name == "individual":
            ds = add(DataSet(name, rec, "デモ商店", "デモ商店", 2, 1, "2024-01-01", "2024-12-31",
                             (12, 0, 0), "D004"))
            ds.assets = [asset(1, "K001", "1405", "配達用軽トラック", 1, "2021-03-01", 1200000, TAIYOUYY=4,
                               SYOURITU=0.25, JIGYOUWARIAI=80, SYOUKINKEI=300000, MATUMISYOUKIN=300000),
                         asset(2, "K002", "1406", "レジスター", 5, "2024-06-10", 120000, TAIYOUYY=5,
                               SYOUKINKEI=120000)]
        elif name == "noopt":
            ds = add(DataSet(name, rec, "列なし工業", "列なし工業株式会社", 1, 1, "2024-04-01", "2025-03-31",
                             (12, 0, 0), "D005",
                             drop_sql="ALTER TABLE KS_SISAN DROP TEIRITU250, DROP TEIRITU200, "
                                      "DROP SYUTOKUKAGAKUCHOSEI;\n"))
            # The corporation's assets without the three columns: the dates alone choose the rate table.
            optional = {"TEIRITU250", "TEIRITU200", "SYUTOKUKAGAKUCHOSEI"}
            ds.assets = [{k: v for k, v in a.items() if k not in optional} for a in corporation_assets()]
        elif name == "stale":
            # The catalogue says 12.0.0 while the database is still at 11.1.0.
            ds = add(DataSet(name, rec, "未更新データ", "未更新株式会社", 1, 1, "2024-04-01", "2025-03-31",
                             (11, 1, 0), "D006", drop_sql="ALTER TABLE ACCDEF1 DROP READ_ONLY;\n"))
            ds.catalogue_version = (12, 0, 0)
            ds.assets = corporation_assets()[:3]
        elif name == "corp07":
            # A business year that starts before 2007-04-01, first input month January, rounding up.
            ds = add(DataSet(name, rec, "旧期間商事", "旧期間商事株式会社", 1, 1, "2006-10-01", "2007-09-30",
                             (12, 0, 0), "D007"))
            ds.kaisi, ds.kaisino, ds.hasuu = "2007-01-01", 4, 2
            ds.assets = period2006_assets()
        elif name == "edges":
            ds = add(DataSet(name, rec, "境界工業", "境界工業株式会社", 1, 1, "2024-04-01", "2025-03-31",
                             (12, 0, 0), "D008"))
            ds.hasuu = 0
            ds.assets = edge_assets()
        elif name == "cloud":
            # A data set shared through the cloud: its line, its communication identity and the flags.
            ds = add(DataSet(name, rec, "ザルミ商事", "ザルミ商事株式会社", 1, 1, "2024-04-01", "2025-03-31",
                             (12, 0, 0), "D009"))
            ds.nendo = 5
            ds.extra_sql = cloud_sql()
            ds.catalogue_extra = {"CLOUD": 1}
            ds.status_extra = [("CLOUD_SHARE", 1)]
            ds.assets = corporation_assets()[:2]
        elif name == "relay":
            # A data set that sends and receives through the relay areas: its ID and password, no cloud area.
            ds = add(DataSet(name, rec, "リレー商事", "リレー商事株式会社", 1, 1, "2024-04-01", "2025-03-31",
                             (12, 0, 0), "D012"))
            ds.extra_sql = relay_sql()
            ds.assets = corporation_assets()[:2]
        elif name in ("cashbook", "cashpeer"):
            # The same company and period seen from the receiving installation and from the sender of
            # its cash book (the sender's relay send fills an area of the cash-book ID).
            peer = name == "cashpeer"
            ds = add(DataSet(name, rec, "現金商事", "現金商事株式会社", 1, 1, "2024-04-01", "2025-03-31",
                             (12, 0, 0), "D014" if peer else "D013"))
            ds.extra_sql = cash_sql(peer, cash_lines)
            ds.assets = corporation_assets()[:1]
        elif name in ("dump", "dump801"):
            # Every table of the analysis dump with the values it must carry over; the older one lacks
            # what the dump reads only from data version 8.0.2 on.
            old = name == "dump801"
            ds = add(DataSet(name, rec, "ダンプ商事", "ダンプ商事株式会社", 1, 1, "2024-04-01", "2025-03-31",
                             (8, 0, 1) if old else (12, 0, 0), "D010" if not old else "D011",
                             drop_sql=DUMP801_DROP if old else ""))
            ds.extra_sql = dump_sql(journals, old)
            ds.assets = corporation_assets()[:3]
        elif name in VARIANTS:
            ds = add(variant_set(name, rec))
        else:
            raise BuildError("unknown data set %s (known: %s)" % (name, ", ".join(ALL_SETS)))
    if bench:
        rec += 1
        ds = add(DataSet("bench", rec, "大量資産", "大量資産株式会社", 1, 1, "2024-04-01", "2025-03-31",
                         (12, 0, 0), "D900"))
        ds.bench = bench
    for ds in sets:
        ds.folder = os.path.join(data_dir, "%04d" % ds.rec)
    return sets


# The kinds of data set the update steps tell apart: an individual's code type, the medical charts by
# their number of accounts, branches with departments in either use, converted data with either start month.
VARIANTS = {
    "realestate": dict(name="デモ不動産", datatype=2, codetype=2, kishu="2024-01-01", kimatu="2024-12-31"),
    "clinic": dict(name="デモ診療所", datatype=2, codetype=3, kishu="2024-01-01", kimatu="2024-12-31"),
    "agriculture": dict(name="デモ農園", datatype=2, codetype=4, kishu="2024-01-01", kimatu="2024-12-31"),
    "medical377": dict(name="医療法人三七七会", datatype=3, accounts=377),
    "medical567": dict(name="医療法人五六七会", datatype=3, accounts=567),
    "bumon1": dict(name="部門一商事", bumon=1),
    "bumon2": dict(name="部門二商事", bumon=2),
    "convert1": dict(name="変換一商事", convert=1, kaisino=1),
    "convert4": dict(name="変換四商事", convert=1, kaisino=4),
}


def variant_set(key, rec):
    v = VARIANTS[key]
    ds = DataSet(key, rec, v["name"], v["name"], v.get("datatype", 1), v.get("codetype", 1),
                 v.get("kishu", "2024-04-01"), v.get("kimatu", "2025-03-31"), (12, 0, 0), "V%03d" % rec)
    ds.account_count = v.get("accounts", 0)
    if "bumon" in v:
        ds.bumon, ds.siten = v["bumon"], 1
        ds.branches = [("", ""), ("01", "本店", 0), ("02", "支店", 0)]
        ds.departments = [("01", "営業部"), ("02", "管理部")]
    if "convert" in v:
        ds.convert, ds.kaisino = v["convert"], v["kaisino"]
        ds.kaisi = "2024-%02d-01" % (3 + v["kaisino"]) if v["kaisino"] > 1 else ds.kishu
    return ds


def sql_value(v):
    if isinstance(v, str):
        return q(v)
    return repr(v) if isinstance(v, float) else str(v)


def dataset_sql(ds, fresh=False):
    """The set's rows. A fresh data set of the current schema (fresh) gets them in the order its reference
    rows need: its accounts, the accounts those rows name, the reference rows of its kind, its further
    rows, the asset journal settings of every branch filled as the steps fill them, and last the objects
    it lacks dropped."""
    out = [] if fresh else [ds.drop_sql]
    out.append("INSERT INTO ACCDEF1 (REC, GROUPID, ENTTEXT, DATATYPE, CODETYPE, SCODE1, SKANA, SHOUGOU, NENDO, "
               "ZKISHU, ZZKISHU, KISHU, KIMATU, KAISI, SIME, KAISINO, SITEN, BUMON, SDAI_HASUU1, "
               "OLD_TAX_RATE1, NEW_TAX_RATE1, CONVERT, DATALOCK) VALUES (1, %d, %s, %d, %d, %s, %s, %s, %d, NULL, "
               "NULL, %s, %s, %s, 99, %d, %d, %d, %d, 8, 10, %d, %d);"
               % (GROUP, q(ds.name), ds.datatype, ds.codetype, q(ds.code), q(ds.kana), q(ds.shougou), ds.nendo,
                  q(ds.kishu), q(ds.kimatu), q(ds.kaisi), ds.kaisino, ds.siten, ds.bumon, ds.hasuu, ds.convert,
                  ds.update_lock))
    out.append("UPDATE ACCVERSION SET MAJOR=%d, MINOR1=%d, MINOR2=%d, MEMO=%s WHERE REC=1;"
               % (ds.version + (q("%d.%d.%d" % ds.version),)))
    for kcode, user, group, name in ACCOUNTS:
        # Group codes are codes (texts); GROUPR1 is a number.
        out.append("INSERT INTO KAMOKUMST (KCODE, USERCODE, REC, GROUPM0, GROUPM1, GROUPR1, KNAME) "
                   "VALUES (%s, %s, %s, %s, %s, %d, %s);"
                   % (q(kcode), q(user), kcode, q(str(group)), q(str(group)), group, q(name)))
        out.append("INSERT INTO HOJOMST (KCODE, HCODE, HNAME) VALUES (%s, ' ', '');" % q(kcode))
    for kcode, user, group, name in ACCOUNTS:
        if name in SYSTEM_ACCOUNTS:
            out.append("INSERT INTO ACCDEF2 (KNAME, KCODE, KGROUP) VALUES (%s, %s, %s);"
                       % (q(name), q(kcode), q(str(group))))
    # Accounts numbered on up to the set's count of KAMOKUMST rows (the schema's blank row included).
    for n in range(len(ACCOUNTS) + 1, ds.account_count):
        kcode = "%04d" % (5000 + n)
        out.append("INSERT INTO KAMOKUMST (KCODE, USERCODE, REC, GROUPM0, GROUPM1, GROUPR1, KNAME) "
                   "VALUES (%s, %s, %d, '5000', '5000', 5000, %s);" % (q(kcode), q(kcode), 5000 + n, q("科目%d" % n)))
        out.append("INSERT INTO HOJOMST (KCODE, HCODE, HNAME) VALUES (%s, ' ', '');" % q(kcode))
    for b in ds.branches:
        if b[0]:
            out.append("INSERT INTO SISETUMST (SCODE, SNAME, MB_JIGYOU) VALUES (%s, %s, %d);" % (q(b[0]), q(b[1]), b[2]))
    for bcode, bname in ds.departments:
        out.append("INSERT INTO BUMONMST (BCODE, BNAME) VALUES (%s, %s);" % (q(bcode), q(bname)))
        for b in ds.branches:
            if b[0]:
                out.append("INSERT INTO SISETUBUM (SCODE, BCODE) VALUES (%s, %s);" % (q(b[0]), q(bcode)))
    for a in ds.assets:
        cols = list(a.keys())
        out.append("INSERT INTO KS_SISAN (%s) VALUES (%s);" % (", ".join(cols), ", ".join(sql_value(a[c]) for c in cols)))
    if ds.bench:
        # Every schedule in turn; small-amount assets alternate inside and outside the business year.
        out.append("SET TERM ^ ;\nEXECUTE BLOCK AS\nDECLARE I INTEGER = 1;\nDECLARE H INTEGER;\nBEGIN\n"
                   "  WHILE (I <= %d) DO\n  BEGIN\n    H = MOD(I - 1, 6) + 1;\n"
                   "    INSERT INTO KS_SISAN (REC, SCODE, KANRI, KCODE, HCODE, MEISYOU, SURYO, GSHOUHOU, SYUTODATE,\n"
                   "      SYUTOKIN, KISOKIN, TAIYOUYY, SYOURITU, FUTUSYOUKIN, SYOUKINKEI, MATUMISYOUKIN, SYOUKIKANSTR,\n"
                   "      SYOUKIKANEND)\n"
                   "    VALUES (:I, '', 'N' || LPAD(:I, 6, '0'), '1406', ' ', '資産' || :I, 1, :H,\n"
                   "      DATEADD(-MOD(:I, 3000) DAY TO DATE '2025-03-31'), 100000 + MOD(:I, 997) * 1000,\n"
                   "      100000 + MOD(:I, 997) * 1000, 2 + MOD(:I, 20), 0.1, 10000, 10000, 50000, 1, 12);\n"
                   "    I = I + 1;\n  END\nEND\n^\nSET TERM ; ^" % ds.bench)
    if not fresh:
        out.append(ds.extra_sql)
        return "\n".join(out) + "\n"
    out.append(seed_accounts_sql())
    return (upkeep_off("\n".join(out) + "\n") + reference_rows.section_sql(ds.datatype, ds.codetype)
            + upkeep_off(ds.extra_sql) + FILL_SETSWK + ds.drop_sql)


# The asset journal settings of every branch and account, from the initial settings of the reference rows,
# by the procedure the update steps fill them with.
FILL_SETSWK = ("SET TERM ^ ;\nEXECUTE BLOCK AS\nDECLARE S VARCHAR(6) CHARACTER SET ASCII;\nBEGIN\n"
               "  FOR SELECT SCODE FROM SISETUMST ORDER BY SCODE INTO :S DO\n"
               "    EXECUTE PROCEDURE SP_KS_INSSETSWK_CALL_SISETU(:S);\nEND\n^\nSET TERM ; ^\nCOMMIT;\n")


def version_name(major, minor):
    """The version text the program writes into a catalogue row when it reads the data set (its product
    version list): the built-in names of 1.0 to 3.0, "N版" (N = major + 8) from 4 on, "評価版" for 0.x."""
    if major == 0 and minor > 0:
        return "評価版"
    builtin = {(1, 0): "09版", (2, 0): "10版", (3, 0): "11版"}
    if (major, minor) in builtin:
        return builtin[(major, minor)]
    if major >= 4 and minor == 0:
        return "%d版" % (major + 8)
    return "%d.%d" % (major, minor)


def system_sql(sets, data_dir):
    out = []
    out.append("INSERT INTO OPERATOR (GROUPID, OPCODE, OPNAME, JOBLEVEL, PASWORD, DATAPAS, JIMUSHO, OKINIIRI, "
               "KANSA, MYNUMBER_ADM, SHONIN) VALUES (%d, %d, 'デモ管理者', 9, %s, '', 1, 0, 0, 1, 1);"
               % (GROUP, DEMO_LOGIN[1], q(DEMO_LOGIN[2])))
    out.append("INSERT INTO OPERATOR (GROUPID, OPCODE, OPNAME, JOBLEVEL, PASWORD, DATAPAS, JIMUSHO, OKINIIRI, "
               "KANSA, MYNUMBER_ADM, SHONIN) VALUES (%d, 11, 'デモ担当者', 5, '', '', 0, 0, 0, 0, 0);" % GROUP)
    for ds in sets:
        v = ds.catalogue_version
        extra = dict(ds.catalogue_extra, NETDRIVE=ds.netdrive, KYOYULOCK=ds.kyoyulock, GASSAN=ds.gassan)
        if ds.update_lock:
            extra["UPDATE_LOCK"] = ds.update_lock
        out.append("INSERT INTO DATALIST (REC, GROUPID, ENTTEXT, SHOUGOU, PASNAME, DATATYPE, CODETYPE, NENDO, "
                   "KISHU, KIMATU, VER_MAJOR, VER_MINOR1, VER_MINOR2, VER_TEXT, DATACODE, %s) VALUES "
                   "(%d, %d, %s, %s, %s, %d, %d, %d, %s, %s, %d, %d, %d, %s, %s, %s);"
                   % (", ".join(extra), ds.rec, GROUP, q(ds.name), q(ds.shougou[:20]), q(ds.folder), ds.datatype,
                      ds.codetype, ds.nendo, q(ds.kishu), q(ds.kimatu), v[0], v[1], v[2], q(version_name(v[0], v[1])),
                      q(ds.code), ", ".join(sql_value(x) for x in extra.values())))
        out.extend(getattr(ds, "system_rows", []))
    # The fixed slots up to 120, then the data places (names and paths as the 5.0.0 step makes them).
    out.append("SELECT COUNT(*) FROM SP_DATALIST_INSERT(0, %s, 120);" % q(data_dir))
    name = data_dir if len(cp932(data_dir)) <= 40 else "標準の場所"
    out.append("INSERT INTO DATAPLACEMAN (REC, ORDERKBN, NAME, PATH) VALUES (0, 1, %s, %s);" % (q(name), q(data_dir)))
    for i in range(1, 100):
        out.append("INSERT INTO DATAPLACEMAN (REC, ORDERKBN, NAME, PATH) VALUES (%d, %d, '', %s);"
                   % (i, i + 1, q("%s%02d" % (data_dir, i))))
    return "\n".join(out) + "\n"


# The baselines: the oldest databases the update steps start from, by version.
SYSTEM_BASELINES = {"0.3.0": "baseline/vqaccdef-0.3.0.sql"}
DATASET_BASELINES = {"0.1.0": "baseline/rarev-0.1.0.sql"}


# Accounts of the standard chart that the first step's initial asset journal settings name; every data
# set gets those rows, whose keys refuse an account the data set lacks.
SEED_ACCOUNTS = [
    ("1402", "建物附属設備"), ("1404", "構築物"), ("1407", "船舶"), ("1408", "航空機"), ("1409", "土地"),
    ("1411", "建設仮勘定"), ("1416", "減価償却累計額"), ("1501", "のれん"), ("1502", "特許権"),
    ("1503", "借地権"), ("1504", "商標権"), ("1505", "実用新案権"), ("1506", "意匠権"),
    ("1601", "投資有価証券"), ("1602", "出資金"), ("1604", "長期貸付金"), ("1605", "長期前払費用"),
    ("1606", "敷金"), ("1607", "差入保証金"), ("1608", "事業主貸"), ("1620", "繰延税金資産"),
    ("1702", "創立費"), ("1703", "開発費"), ("2205", "事業主借"), ("5606", "減価償却費（製造）"),
    ("6204", "減価償却費"), ("8101", "固定資産売却益"), ("8201", "固定資産売却損"), ("8202", "固定資産除却損"),
]


def seed_accounts_sql():
    out = []
    for kcode, name in SEED_ACCOUNTS:
        out.append("INSERT INTO KAMOKUMST (KCODE, USERCODE, REC, GROUPM1, GROUPR1, KNAME) VALUES (%s, %s, %s, %s, %s, %s);"
                   % (q(kcode), q(kcode[1:]), kcode, q(kcode), kcode, q(name)))
        out.append("INSERT INTO HOJOMST (KCODE, HCODE, HNAME) VALUES (%s, ' ', '');" % q(kcode))
    return "\n".join(out) + "\n"


def at_baseline(ds, version):
    """A data set as the oldest version leaves it: that version in the database, the status file and the
    catalogue, whose row carries the update prohibition (the selection dialog's grey mark; the update
    dialog does not read it); no assets (the first step replaces their table) and
    nothing that takes away what a later version adds; the accounts the first step's settings name."""
    ds.version = ds.catalogue_version = tuple(int(x) for x in version.split("."))
    ds.update_lock = 1
    ds.assets, ds.bench, ds.drop_sql = [], 0, ""
    ds.extra_sql += seed_accounts_sql()


def baseline_objects(schema_name):
    """{table: [columns]} and the procedure names of a schema script."""
    tables, procedures = {}, set()
    for stmt in statements(schema(schema_name)):
        m = re.match(r"(?:RE)?CREATE\s+TABLE\s+(\w+)\s*\((.*)\)\s*$", stmt, re.S | re.I)
        if m:
            tables[m.group(1).upper()] = [item.split()[0].upper() for item in split_top(m.group(2))
                                          if item.split()[0].upper() not in ("CONSTRAINT", "PRIMARY", "UNIQUE",
                                                                             "FOREIGN", "CHECK")]
            continue
        m = re.match(r"ALTER\s+TABLE\s+(\w+)\s+(ADD\s+\w+\s.*)$", stmt, re.S | re.I)
        if m and not re.match(r"ADD\s+CONSTRAINT\b", m.group(2), re.I):
            tables[m.group(1).upper()] += [re.match(r"ADD\s+(\w+)", item, re.I).group(1).upper()
                                           for item in split_top(m.group(2))]
            continue
        m = re.match(r"CREATE\s+(?:OR\s+ALTER\s+)?PROCEDURE\s+(\w+)", stmt, re.I)
        if m:
            procedures.add(m.group(1).upper())
    return tables, procedures


def cut_to_schema(sql, schema_name):
    """The builder's one-line statements as a database of that schema takes them: inserts into tables it
    lacks, deletes from them and calls of procedures it lacks left out, insert columns it lacks dropped."""
    tables, procedures = baseline_objects(schema_name)
    out = []
    for line in sql.splitlines():
        m = re.match(r"(?:INSERT INTO|DELETE FROM) (\w+)\b", line)
        if m and m.group(1).upper() not in tables:
            continue
        m = re.match(r"INSERT INTO (\w+) \((.*?)\) VALUES \((.*)\);$", line)
        if m:
            table = m.group(1).upper()
            cols, values = split_top(m.group(2)), split_top(m.group(3))
            keep = [i for i, c in enumerate(cols) if c.upper() in tables[table]]
            out.append("INSERT INTO %s (%s) VALUES (%s);" % (m.group(1), ", ".join(cols[i] for i in keep),
                                                             ", ".join(values[i] for i in keep)))
            continue
        m = re.match(r"SELECT .* FROM (\w+)\(", line)
        if m and m.group(1).upper() not in procedures:
            continue
        out.append(line)
    return "\n".join(out) + "\n"


def status_ini(ds):
    sts = [("STATUS", 1), ("SHARE_STATUS", 1)]
    if ds.status_share:
        sts = [("STATUS", 1), ("SHARE_STATUS", ds.status_share[0]), ("SHARE_OPCODE", ds.status_share[1]),
               ("SHARE_OPERATOR", ds.status_share[2])]
    info = [("DATALISTNAME", ds.name), ("CODE", ds.code), ("DATAKBN", ds.datatype),
            ("CODEKBN", ds.codetype), ("SHOUGOU", ds.shougou), ("KANA", ds.kana), ("NENDO", ds.nendo),
            ("KISHU", ds.kishu.replace("-", "/")), ("KIMATU", ds.kimatu.replace("-", "/")),
            ("TANTO", 0), ("SITEN", ds.siten),
            ("SITENCNT", len([b for b in ds.branches if b[0]])), ("BUMON", ds.bumon),
            ("BUMONCNT", len(ds.departments)),
            ("SIWAKE", 0), ("TOTALSIWAKE", 0), ("VERSION1", "%d.%d.%d" % ds.version),
            ("VERSION2", ""), ("GASSANKBN", ds.gassan), ("USEMYNUMBER", 0), ("CLOUD_SHARE", 0)]
    override = dict(ds.status_extra)
    info = [(k, override.get(k, v)) for k, v in info]
    return [
        ("DATASTS", sts + [("UPDATE_LOCK", ds.update_lock), ("READ_ONLY", 0)]),
        ("DATAINFO", info),
    ]


def program_files(program_dir, registry_file, root, netdrive=()):
    """AppInfo.ini and the registry stand-in. The server's data and work folders are this root's, the
    folders the server-side file operations are allowed to touch (write_fileops_conf)."""
    os.makedirs(program_dir, exist_ok=True)
    write_ini(os.path.join(program_dir, "AppInfo.ini"), [
        ("Application", [("OEM", "-"), ("Since", "2009-2019"), ("RegKey", "\\SOFTWARE\\QUENDA")]),
        ("Zaimu", [("AppName", "vqzaimu"), ("AppTitle", "コルベル財務"), ("AppTitle_CL", "顧問先版"),
                   ("RegKey", "ZUVUDIZIZAV"), ("HomeDir", "quenda/zuvudizizav"), ("ShareDir", "zuvudizizav"),
                   ("ServerDir", os.path.join(root, "data")), ("ServerTempDir", os.path.join(root, "temp")),
                   ("DataDefFile", "vqaccdef.fdb"), ("DataFile", "rarev.uvu"), ("DataBackupFile", "vqacc.fbk"),
                   ("DataInitFile", "acc%d.gbk"), ("DataIniFile", "vqacc.ini"), ("DataListCnt", 120)]),
    ] + ([("NetDrive", list(netdrive))] if netdrive else []))
    os.makedirs(os.path.dirname(os.path.abspath(registry_file)), exist_ok=True)
    write_ini(registry_file, [
        ("SOFTWARE\\QUENDA\\ZUVUDIZIZAV12",
         [("Product", "コルベル財務１２"), ("Version", "12.0.0"), ("Type", version_name(12, 0)), ("RootDir", "")]),
    ])


def write_fileops_conf(path, root):
    """The configuration of the server-side file operations (UDR module): the folders it may touch,
    the data root's data and temp folders. Without it the module refuses every path."""
    root = os.path.abspath(root)
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    text = ("# Folders the server-side file operations may touch (written by build_data_root.py).\n"
            "DataRoot=%s\nWorkRoot=%s\n" % (os.path.join(root, "data"), os.path.join(root, "temp")))
    write_file(path, text.encode("utf-8"))


SHARE_DIR = "zuvudizizav"          # AppInfo ShareDir: the share root on a network drive
SHARE_SOURCE = "//fileserv/kaikei"  # what the mount table says the share is
SHARE_HOLDER = (GROUP * 10000 + DEMO_LOGIN[1], "デモ管理者")   # who holds the taken-out data set


def shared_sets(root, data_dir, first_rec):
    """The data sets on the network drive Z (a folder of the root standing for the mounted share):
    area sv0001 a corporation, sv0002 a combined data set with two members, taken out by the demo
    operator into its local working folder, sv0003 an empty area."""
    share = os.path.join(root, "mnt", "z", SHARE_DIR)
    corp = DataSet("shared", first_rec, "共有商事", "共有商事株式会社", 1, 1, "2024-04-01", "2025-03-31",
                   (12, 0, 0), "S001", kana="キョウユウショウジ")
    corp.assets = corporation_assets()
    corp.folder = os.path.join(share, "sv0001")
    combined = DataSet("combined", first_rec + 1, "合算工業", "合算工業株式会社", 1, 1, "2024-04-01", "2025-03-31",
                       (12, 0, 0), "S002")
    combined.assets = corporation_assets()[:2]
    combined.folder = os.path.join(share, "sv0002")
    combined.gassan, combined.kyoyulock = 1, 1
    combined.status_share = (2,) + SHARE_HOLDER
    combined.members = ["001", "002"]
    combined.local = os.path.join(data_dir, "%04d" % combined.rec)
    for ds in (corp, combined):
        ds.netdrive = 1
        ds.system_rows = [
            "INSERT INTO SERVERDATALIST (GROUPID, DRIVELETTER, REC, ENTTEXT, SHOUGOU, PASNAME, DATATYPE, CODETYPE, "
            "NENDO, KISHU, KIMATU, VER_MAJOR, VER_MINOR1, VER_MINOR2, GASSAN, DATACODE) VALUES "
            "(%d, 'Z', %d, %s, %s, %s, 1, 1, 1, %s, %s, 12, 0, 0, %d, %s);"
            % (GROUP, ds.rec, q(ds.name), q(ds.shougou[:20]), q(ds.folder), q(ds.kishu), q(ds.kimatu), ds.gassan,
               q(ds.code))]
    for row, member in enumerate(combined.members, 1):
        path = os.path.join(combined.folder, member)
        combined.system_rows += [
            "INSERT INTO CHILD_DATALIST (REC, ROWNO, GROUPID, ENTTEXT, SHOUGOU, PASNAME, NETDRIVE, DATATYPE, "
            "CODETYPE, NENDO, KISHU, KIMATU, KYOYULOCK, VER_MAJOR, VER_MINOR1, VER_MINOR2, GASSAN, DATACODE) VALUES "
            "(%d, %d, %d, %s, %s, %s, 1, 1, 1, 1, %s, %s, 1, 12, 0, 0, 10, %s);"
            % (combined.rec, row, GROUP, q(combined.name), q(combined.shougou[:20]), q(path), q(combined.kishu),
               q(combined.kimatu), q(combined.code)),
            "INSERT INTO CHILD_SERVERDATALIST (GROUPID, DRIVELETTER, REC, ROWNO, ENTTEXT, SHOUGOU, PASNAME, "
            "DATATYPE, CODETYPE, NENDO, KISHU, KIMATU, VER_MAJOR, VER_MINOR1, VER_MINOR2, GASSAN, DATACODE) VALUES "
            "(%d, 'Z', %d, %d, %s, %s, %s, 1, 1, 1, %s, %s, 12, 0, 0, 10, %s);"
            % (GROUP, combined.rec, row, q(combined.name), q(combined.shougou[:20]), q(path), q(combined.kishu),
               q(combined.kimatu), q(combined.code))]
    return [corp, combined], share


def place_shared(stage, share, combined):
    """After the databases are built: the members of the combined data set as copies of its database,
    the empty area, and the taken-out copy in the local working folder, each with its status file."""
    member = DataSet("member", combined.rec, combined.name, combined.shougou, 1, 1, combined.kishu,
                     combined.kimatu, (12, 0, 0), combined.code)
    member.gassan = 10
    member.status_share = combined.status_share
    database = os.path.join(stage(combined.folder), "rarev.uvu")
    local = stage(combined.local)
    os.makedirs(local)
    shutil.copyfile(database, os.path.join(local, "rarev.uvu"))
    write_ini(os.path.join(local, "vqacc.ini"), status_ini(combined))
    for name in combined.members:
        for folder in (os.path.join(stage(combined.folder), name), os.path.join(local, name)):
            os.makedirs(folder)
            shutil.copyfile(database, os.path.join(folder, "rarev.uvu"))
            write_ini(os.path.join(folder, "vqacc.ini"), status_ini(member))
    os.makedirs(os.path.join(stage(share), "sv0003"))


def gassan_reg(kind, count):
    return ("INSERT INTO ACCREG (AGROUP, ACODE, ATYPE, ATEXT) VALUES ('基本設定', '合算データ区分', '整数', '%d');\n"
            "INSERT INTO ACCREG (AGROUP, ACODE, ATYPE, ATEXT) VALUES ('基本設定', '合算データ数', '整数', '%d');\n"
            % (kind, count))


def combined_sets(data_dir, rec):
    """A stand-alone combined data set (kind 1) in the local data folder with the distributed members
    001 and 002 (kind 10, each a database of its own with its catalogue row) and a sub-folder "abc"
    without data file, which is no member. Answers the combined set and its members."""
    combined = DataSet("gassan", rec, "合算商事", "合算商事株式会社", 1, 1, "2024-04-01", "2025-03-31",
                       (12, 0, 0), "G001")
    combined.assets = corporation_assets()[:2]
    combined.folder = os.path.join(data_dir, "%04d" % rec)
    combined.gassan = 1
    members = []
    combined.system_rows = []
    for row, name in enumerate(["001", "002"], 1):
        member = DataSet("member%s" % name, rec, "合算商事%s" % name, combined.shougou, 1, 1, combined.kishu,
                         combined.kimatu, (12, 0, 0), combined.code)
        member.assets = corporation_assets()[:1]
        member.folder = os.path.join(combined.folder, name)
        member.gassan = 10
        member.extra_sql = gassan_reg(10, 0)
        members.append(member)
        combined.system_rows.append(
            "INSERT INTO CHILD_DATALIST (REC, ROWNO, GROUPID, ENTTEXT, SHOUGOU, PASNAME, NETDRIVE, DATATYPE, "
            "CODETYPE, NENDO, KISHU, KIMATU, KYOYULOCK, VER_MAJOR, VER_MINOR1, VER_MINOR2, VER_TEXT, GASSAN, "
            "DATACODE) VALUES (%d, %d, %d, %s, %s, %s, 0, 1, 1, 1, %s, %s, 0, 12, 0, 0, %s, 10, %s);"
            % (rec, row, GROUP, q(member.name), q(member.shougou[:20]), q(member.folder), q(member.kishu),
               q(member.kimatu), q(version_name(12, 0)), q(member.code)))
    combined.extra_sql = gassan_reg(1, len(members))
    return combined, members


def mountinfo(root, with_share):
    """A mount table in the form of /proc/self/mountinfo: the root file system, and the share mounted
    on the folder standing for drive Z."""
    lines = ["22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw"]
    if with_share:
        point = os.path.join(root, "mnt", "z").replace(" ", "\\040")
        lines.append("95 22 0:52 / %s rw,relatime shared:60 - cifs %s rw,vers=3.0" % (point, SHARE_SOURCE))
    return ("\n".join(lines) + "\n").encode("utf-8")


def build(root, names, bench, program_dir, registry_file, journals=1000, shared=False, combined=False,
          system_at=None, sets_at=None, cash_lines=0):
    root = os.path.abspath(root)
    data_dir = os.path.join(root, "data")
    parent = os.path.dirname(root)
    os.makedirs(parent, exist_ok=True)
    work = tempfile.mkdtemp(prefix=".%s.building-" % os.path.basename(root), dir=parent)
    try:
        sets = make_sets(names, bench, data_dir, journals, cash_lines)
        share = None
        members = []
        if combined:
            gassan, members = combined_sets(data_dir, max([ds.rec for ds in sets], default=0) + 1)
            sets.append(gassan)
        if shared:
            more, share = shared_sets(root, data_dir, max([ds.rec for ds in sets], default=0) + 1)
            sets += more
        dataset_schema = "rarev.sql"
        if sets_at and (shared or combined):
            # Their catalogue rows on the share and of the members name the current version.
            raise BuildError("--sets-at makes plain local data sets only (no --shared, no --combined)")
        if sets_at:
            dataset_schema = DATASET_BASELINES[sets_at]
            for ds in sets + members:
                at_baseline(ds, sets_at)
        stage = lambda p: os.path.join(work, os.path.relpath(p, root))
        for sub in ("data", "ini", "log", "temp", "scripts"):
            os.makedirs(os.path.join(work, sub), exist_ok=True)
        env = engine_env(work)
        system_schema, system_rows = "vqaccdef.sql", system_sql(sets, data_dir)
        if system_at:
            # The oldest system database: its rows cut to what it has, its version the baseline's.
            system_schema = SYSTEM_BASELINES[system_at]
            system_rows = (cut_to_schema(system_rows, system_schema)
                           + "INSERT INTO VERSION (REC, MAJOR, MINOR1, MINOR2, MEMO) VALUES (1, %s, '');\n"
                           % ", ".join(system_at.split(".")))
        jobs = [(create_db(stage(os.path.join(data_dir, "vqaccdef.fdb")), system_schema, system_rows),
                 "vqaccdef.sql"),
                (create_db(stage(os.path.join(data_dir, "vqfileman.fdb")), "vqfileman.sql"), "vqfileman.sql")]
        for ds in sets + members:
            os.makedirs(stage(ds.folder))
            if sets_at:
                rows = cut_to_schema(dataset_sql(ds), dataset_schema)
            else:
                rows = dataset_sql(ds, fresh=True)
            jobs.append((create_db(stage(os.path.join(ds.folder, "rarev.uvu")), dataset_schema, rows),
                         "dataset-%s.sql" % os.path.relpath(ds.folder, root).replace(os.sep, "-")))
            write_ini(os.path.join(stage(ds.folder), "vqacc.ini"), status_ini(ds))
        if combined:
            os.makedirs(os.path.join(stage(sets[[ds.key for ds in sets].index("gassan")].folder), "abc"))
        with ThreadPoolExecutor(max_workers=4) as pool:
            for f in [pool.submit(run_isql, text, os.path.join(work, "scripts", name), env) for text, name in jobs]:
                f.result()
        shutil.rmtree(os.path.join(work, "scripts"))
        netdrive = []
        if shared:
            place_shared(stage, share, sets[-1])
            write_file(os.path.join(work, "mountinfo"), mountinfo(root, True))
            write_file(os.path.join(work, "mountinfo.unmounted"), mountinfo(root, False))
            netdrive = [("Z", os.path.join(root, "mnt", "z"))]
        write_ini(os.path.join(work, "vqzaimu.ini"), [
            ("APPLICATION", [("TOP", 0), ("LEFT", 0), ("WIDTH", 1024), ("HEIGHT", 738), ("CONNECT", 0)]),
            ("LOCAL", [("HOSTNAME", ""), ("GOGLOBAL", "NO"), ("GROUP", "NO"), ("SYSDIR", data_dir),
                       ("USER", DB_USER), ("PASSWORD", DB_PASSWORD)]),
            ("SERVER", [("HOSTNAME", ""), ("SYSDIR", ""), ("GOGLOBAL", "NO"), ("GROUP", "NO"),
                        ("USER", DB_USER), ("PASSWORD", DB_PASSWORD)]),
        ])
        if any(ds.key in ("cloud", "relay", "cashbook", "cashpeer") for ds in sets):
            write_file(os.path.join(work, MEMBER_STATE),
                       json.dumps(member_state(sets), ensure_ascii=False, indent=1).encode("utf-8") + b"\n")
        program_files(program_dir or os.path.join(work, "program"), registry_file or os.path.join(work, "registry.ini"),
                      root, netdrive)
        os.rename(work, root)
    except BaseException:
        shutil.rmtree(work, ignore_errors=True)
        raise
    return sets


def main(argv=None):
    parser = argparse.ArgumentParser(
        description=__doc__.split("\n\n")[0],
        epilog="Demo login: group %d (the group field is not shown), operator code %d, password \"%s\"."
               % DEMO_LOGIN)
    parser.add_argument("--root", required=True, help="data root to create (left alone when it exists)")
    parser.add_argument("--sets", default=",".join(DEFAULT_SETS),
                        help="data sets, in catalogue order, from: %s (default: %%(default)s); "
                             "empty for none. With cloud or relay, <root>/%s is the membership service's state "
                             "for them (cloud: area %d, send time = its CLOUD_TIME; relay: ID %s with empty areas; "
                             "start tools/netfakes.py with --member-state on it)"
                             % (", ".join(ALL_SETS), MEMBER_STATE, CLOUD_LINE, RELAY_HOLDER))
    parser.add_argument("--bench", type=int, default=0, metavar="N",
                        help="add a data set with N generated assets")
    parser.add_argument("--journals", type=int, default=1000, metavar="N",
                        help="journal lines of the dump and dump801 sets, generated inside the engine as N/2 "
                             "entries (default: %(default)s)")
    parser.add_argument("--cash-lines", type=int, default=0, metavar="N",
                        help="further cash journal lines of the cashpeer set, generated inside the engine as "
                             "N/2 entries of the four kinds its merge into cashbook tells apart (default: "
                             "%(default)s)")
    parser.add_argument("--shared", action="store_true",
                        help="add a network-drive layout: <root>/mnt/z stands for drive Z (AppInfo.ini section "
                             "NetDrive) with the share root %s, areas sv0001 (a corporation), sv0002 (a combined "
                             "data set taken out into its local working folder) and sv0003 (empty); "
                             "<root>/mountinfo lists the share as cifs %s, <root>/mountinfo.unmounted does not "
                             "(point ZARUMI_MOUNTINFO at either)" % (SHARE_DIR, SHARE_SOURCE))
    parser.add_argument("--combined", action="store_true",
                        help="add a stand-alone combined data set (kind 1) after the sets, with the "
                             "distributed members 001 and 002 (kind 10) and a sub-folder abc without data file")
    parser.add_argument("--system-at", choices=sorted(SYSTEM_BASELINES), metavar="VERSION",
                        help="make the system database the one the update steps start from (%s): the "
                             "baseline schema with the catalogue rows cut to its columns, VERSION holding it"
                             % ", ".join(sorted(SYSTEM_BASELINES)))
    parser.add_argument("--sets-at", choices=sorted(DATASET_BASELINES), metavar="VERSION",
                        help="make the data sets the ones the update steps start from (%s): the baseline "
                             "schema with the builder's rows cut to its columns and no assets, that version in "
                             "ACCVERSION, the status file and the catalogue, whose rows carry the update "
                             "prohibition (UPDATE_LOCK 1): the selection dialog greys them as needing an update; "
                             "the update dialog, which does not read the flag, runs on them"
                             % ", ".join(sorted(DATASET_BASELINES)))
    parser.add_argument("--program-dir", help="where AppInfo.ini goes (default: <root>/program)")
    parser.add_argument("--registry-file", help="registry stand-in (default: <root>/registry.ini)")
    parser.add_argument("--fileops-conf", metavar="FILE",
                        help="also write the server-side file operations' configuration (%s beside the "
                             "UDR module in an engine root's plugins/udr) allowing this root's data and "
                             "temp folders; written even when the root exists" % FILEOPS_CONF)
    args = parser.parse_args(argv)
    root = os.path.abspath(args.root)
    if args.fileops_conf:
        write_fileops_conf(args.fileops_conf, root)
    if os.path.exists(root):
        print("%s exists; left as it is." % root)
        return 0
    names = [n for n in args.sets.split(",") if n]
    try:
        sets = build(root, names, args.bench, args.program_dir, args.registry_file, args.journals, args.shared,
                     args.combined, args.system_at, args.sets_at, args.cash_lines)
    except BuildError as e:
        print("build_data_root: %s" % e, file=sys.stderr)
        return 1
    print("Data root %s with %d data set(s). Login: group %d, operator %d, password \"%s\"."
          % ((root, len(sets)) + DEMO_LOGIN))
    return 0


if __name__ == "__main__":
    sys.exit(main())
