"""The generated statement files of data-set steps 2.0.0 and 2.0.4 (gen_dataset_step_sql writes them):
the budget-versus-actual statements, the free-layout and closing trial balances, the budget and
carry-forward procedures, and the objects the current schema holds in the same text."""
import os
import re

from zr import step_procedures
from zr.engine import ROOT

CODE = "VARCHAR(6) CHARACTER SET ASCII"
NAME = "VARCHAR(28) CHARACTER SET SJIS_0208"
AMOUNT = "NUMERIC(16, 4)"
N16 = range(1, 17)
KAR = ["KAR%02d" % i for i in N16]
KAS = ["KAS%02d" % i for i in N16]
YOSAN = ["YOSAN%02d" % i for i in N16]
RATES = ["H%02d" % i for i in N16]
TAX_CODES = ("SELECT CODE FROM SYSKMKCODEINF('仮受消費税') INTO :ZKCODE;\n"
             "SELECT CODE FROM SYSKMKCODEINF('仮払消費税') INTO :KKCODE;\n")


def ind(text, n):
    return "".join((" " * n + line if line else line) + "\n" for line in text.splitlines())


def block(verb, name, inputs, outputs, declares, body):
    decl = "".join("DECLARE VARIABLE %s;\n" % d for d in declares)
    ins = " (\n  %s)" % ",\n  ".join(inputs) if inputs else ""
    outs = "RETURNS (\n  %s)\n" % ",\n  ".join(outputs) if outputs else ""
    return "%s PROCEDURE %s%s\n%sAS\n%sBEGIN\n%sEND\n^\n" % (verb, name, ins, outs, decl, ind(body, 2))


def terms(*blocks):
    return "SET TERM ^ ;\n" + "".join(blocks) + "SET TERM ; ^\n"


def amounts(cols):
    return ["%s %s" % (c, AMOUNT) for c in cols]


def zero(cols):
    lines, line = [], ""
    for c in cols:
        piece = "%s = 0; " % c
        if len(line) + len(piece) > 100:
            lines.append(line.rstrip())
            line = ""
        line += piece
    lines.append(line.rstrip())
    return "\n".join(lines) + "\n"


def ratio_of(var="M"):
    return "R = CASE %s %s END;\n" % (var, " ".join("WHEN %d THEN H%02d" % (i, i) for i in N16))


def period_chain(body_of, var="M"):
    """IF (M = 1) THEN BEGIN ... END ELSE IF ... over the sixteen periods."""
    return "".join("%sIF (%s = %d) THEN BEGIN %s END\n" % ("" if i == 1 else "ELSE ", var, i, body_of(i)) for i in N16)


def read_rates(where):
    return ("%s\nSELECT %s\n  FROM KAMOKU_SZ WHERE %s\n  INTO %s;\n"
            % (zero(RATES).strip(), ", ".join("HAIBUN%02d * 0.01" % i for i in N16), where,
               ", ".join(":" + r for r in RATES)))


# --- Budget versus actual: the variable-cost profit statement ------------------------------------------

HENDOU_OUT = (["GROUPM0 " + CODE, "USERCODE " + CODE, "KCODE " + CODE, "KNAME " + NAME,
               "KEIHKUBU VARCHAR(4) CHARACTER SET SJIS_0208", "HOJCNT INTEGER", "HCODE " + CODE, "HNAME " + NAME,
               "TAISHAKU INTEGER", "BRATE " + AMOUNT, "BKIND INTEGER", "GRATE " + AMOUNT, "GKIND INTEGER"]
              + amounts(KAR + KAS + YOSAN))
HENDOU_DECL = (["KAISINO INTEGER", "L INTEGER", "M INTEGER", "P INTEGER", "N INTEGER", "SHARE INTEGER",
                "HALL INTEGER", "A1 " + AMOUNT, "A2 " + AMOUNT, "A3 " + AMOUNT, "A4 " + AMOUNT, "Y " + AMOUNT,
                "CA " + AMOUNT, "CS " + AMOUNT, "V " + AMOUNT, "PV " + AMOUNT, "VC " + AMOUNT, "PVC " + AMOUNT,
                "D " + AMOUNT, "R " + AMOUNT, "TOTAL " + AMOUNT, "ANAME " + NAME] + amounts(RATES))


def hendou_figures(scope, common_scope, budget16, share):
    """The period amounts and budgets of KCODE (every sub-account when HALL is 1, else HCODE) in scope;
    with share, the common department's scaled figures of common_scope are added."""
    h = "(:HALL = 1 OR HCODE = :HCODE)"
    add = lambda i: "KAR%02d = KAR%02d + CA; KAS%02d = KAS%02d + CS; YOSAN%02d = YOSAN%02d + Y;" % (i, i, i, i, i, i)
    setp = lambda i: "KAR%02d = CA; KAS%02d = CS;" % (i, i)
    scale_own = "IF (SHARE = 1 AND PBCODE = '00') THEN BEGIN\n  %s  CA = FLOOR(0.5 + CA * R); CS = FLOOR(0.5 + CS * R); Y = FLOOR(0.5 + Y * R);\nEND\n" % ratio_of() if share else ""
    text = zero(KAR + KAS + YOSAN)
    text += ("FOR SELECT MNUM, SUM(KAR_NUK), SUM(KAR_TAX), SUM(KAS_NUK), SUM(KAS_TAX), SUM(RYOSAN) FROM KAMOKU_MS\n"
             "    WHERE KCODE = :KCODE AND %s AND %s AND MNUM BETWEEN 1 AND 16\n"
             "    GROUP BY MNUM INTO :M, :A1, :A2, :A3, :A4, :Y DO\n"
             "BEGIN\n"
             "  IF (PTAX = 0) THEN BEGIN CA = A1 + A2; CS = A3 + A4; END ELSE BEGIN CA = A1; CS = A3; END\n"
             "%s%s%s"
             "END\n") % (scope, h, "" if budget16 else "  IF (M = 16) THEN Y = 0;\n", ind(scale_own, 2),
                         ind(period_chain(add), 2))
    if share:
        text += ("IF (SHARE = 1 AND PBCODE <> '00') THEN\n"
                 "  FOR SELECT MNUM, SUM(KAR_NUK), SUM(KAR_TAX), SUM(KAS_NUK), SUM(KAS_TAX), SUM(RYOSAN) FROM KAMOKU_MS\n"
                 "      WHERE KCODE = :KCODE AND %s AND %s AND MNUM BETWEEN 1 AND 16\n"
                 "      GROUP BY MNUM INTO :M, :A1, :A2, :A3, :A4, :Y DO\n"
                 "  BEGIN\n"
                 "    IF (PTAX = 0) THEN BEGIN CA = A1 + A2; CS = A3 + A4; END ELSE BEGIN CA = A1; CS = A3; END\n"
                 "    IF (M = 16) THEN Y = 0;\n"
                 "%s"
                 "    CA = FLOOR(0.5 + CA * R); CS = FLOOR(0.5 + CS * R); Y = FLOOR(0.5 + Y * R);\n"
                 "%s"
                 "  END\n") % (common_scope, h, ind(ratio_of(), 4), ind(period_chain(add), 4))
    # A mid-year start: the periods before it hold the prior figures, cumulative in KAMOKU_PZ.
    common = ""
    if share:
        common = ("IF (SHARE = 1 AND PBCODE <> '00') THEN\n"
                  "BEGIN\n"
                  "  VC = 0;\n"
                  "  SELECT COUNT(*), COALESCE(SUM(NUKIZAN), 0) FROM KAMOKU_PZ\n"
                  "    WHERE KCODE = :KCODE AND %s AND %s AND MNUM = :P INTO :N, :VC;\n"
                  "  IF (N > 0) THEN BEGIN VC = FLOOR(0.5 + VC * R); D = D + VC - PVC; PVC = VC; END\n"
                  "END\n") % (common_scope, h)
    text += ("P = 1; PV = 0; PVC = 0;\n"
             "WHILE (P <= L) DO\n"
             "BEGIN\n"
             "  V = 0;\n"
             "  SELECT COUNT(*), COALESCE(SUM(NUKIZAN), 0) FROM KAMOKU_PZ\n"
             "    WHERE KCODE = :KCODE AND %s AND %s AND MNUM = :P INTO :N, :V;\n"
             "  D = 0;\n"
             "%s"
             "  IF (N > 0) THEN\n"
             "  BEGIN\n"
             "%s"
             "    D = V - PV; PV = V;\n"
             "  END\n"
             "%s"
             "  IF (TAISHAKU = 1 OR TAISHAKU = 4) THEN BEGIN CA = D; CS = 0; END ELSE BEGIN CA = 0; CS = D; END\n"
             "%s"
             "  P = P + 1;\n"
             "END\n") % (scope, h, ind(ratio_of("P"), 2) if share else "",
                         "    IF (SHARE = 1 AND PBCODE = '00') THEN V = FLOOR(0.5 + V * R);\n" if share else "",
                         ind(common, 2), ind(period_chain(setp, "P"), 2))
    return text


def hendou_rows(scope, common_scope, share, hojcnt, account_budget16):
    total = " + ".join(KAR + KAS)
    return (
        "HCODE = ''; HNAME = ''; HALL = 1;\n"
        + hojcnt
        + hendou_figures(scope, common_scope, account_budget16, share)
        + "SUSPEND;\n"
        "IF (HOJCNT > 0) THEN\n"
        "  FOR SELECT DISTINCT HCODE FROM KAMOKU_MS WHERE KCODE = :KCODE AND %s ORDER BY HCODE INTO :HCODE DO\n"
        "  BEGIN\n"
        "    HALL = 0;\n"
        "%s"
        "    HNAME = '';\n"
        "    SELECT HNAME FROM HOJOMST WHERE KCODE = :KCODE AND HCODE = :HCODE INTO :HNAME;\n"
        "    IF (HCODE <> ' ') THEN SUSPEND;\n"
        "    ELSE\n"
        "    BEGIN\n"
        "      TOTAL = %s;\n"
        "      HNAME = ANAME;\n"
        "      IF (TOTAL <> 0) THEN SUSPEND;\n"
        "    END\n"
        "  END\n") % (scope, ind(hendou_figures(scope, common_scope, True, share), 4), total)


def branch_scope(group, prefix=""):
    """The rows of the branch, or of the branches of the group; an empty code takes every branch."""
    return ("(:PSCODE = '' OR {p}SCODE = :PSCODE) AND (:{g} = '' OR {p}SCODE IN "
            "(SELECT G.SCODE FROM SISETUGROUPLIST G WHERE G.GCODE = :{g}))").format(p=prefix, g=group)


def yojitu_hendou_soneki():
    scope = branch_scope("PSGROUP")
    hojcnt = ("HOJCNT = 0;\n"
              "SELECT COUNT(DISTINCT HCODE) FROM KAMOKU_SZ WHERE KCODE = :KCODE AND HCODE <> ' ' AND BCODE = ' ' AND %s\n"
              "  INTO :HOJCNT;\n"
              "IF (HOJCNT > 0) THEN\n"
              "BEGIN\n"
              "  TOTAL = 0;\n"
              "  SELECT COALESCE(SUM(KAR_NUK + KAR_TAX + KAS_NUK + KAS_TAX), 0) FROM KAMOKU_MS\n"
              "    WHERE KCODE = :KCODE AND HCODE = ' ' AND %s INTO :TOTAL;\n"
              "  IF (TOTAL <> 0) THEN HOJCNT = HOJCNT + 1;\n"
              "END\n") % (scope, scope)
    body = ("KAISINO = 1; SHARE = 0;\n"
            "SELECT COALESCE(KAISINO, 1) FROM ACCDEF1 WHERE REC = 1 INTO :KAISINO;\n"
            "L = 0;\n"
            "IF (KAISINO > 1) THEN SELECT TNUM FROM SP_CONVERT_12TO16(:KAISINO - 1) INTO :L;\n"
            "FOR SELECT K.GROUPM0, K.KCODE, K.USERCODE, K.KNAME, K.DAC, K.KEIHKUBU, K.VELMORA_YOJITU_RATE1,\n"
            "    K.VELMORA_YOJITU_KIND1, K.VELMORA_YOJITU_RATE2, K.VELMORA_YOJITU_KIND2 FROM KAMOKUMST K\n"
            "    WHERE K.GROUPM0 BETWEEN '4000' AND '6100'\n"
            "      AND EXISTS (SELECT 1 FROM KAMOKU_MS MS WHERE MS.KCODE = K.KCODE AND %s)\n"
            "    ORDER BY K.GROUPM0, K.KCODE\n"
            "    INTO :GROUPM0, :KCODE, :USERCODE, :KNAME, :TAISHAKU, :KEIHKUBU, :BRATE, :BKIND, :GRATE, :GKIND DO\n"
            "BEGIN\n"
            "  ANAME = KNAME;\n"
            "%s"
            "END\n") % (branch_scope("PSGROUP", "MS."),
                        ind(hendou_rows(scope, scope, False, hojcnt, False), 2))
    return block("CREATE", "SP_YOJITU_HENDOU_SONEKI", ["PTAX INTEGER", "PSCODE " + CODE, "PSGROUP " + CODE],
                 HENDOU_OUT, HENDOU_DECL, body)


def yojitu_hendousoneki_bumon():
    scope = "SCODE = :PSCODE AND BCODE = :PBCODE"
    common = "SCODE = :PSCODE AND BCODE = '00'"
    hojcnt = ("HOJCNT = 0;\n"
              "SELECT COUNT(*) FROM KAMOKU_SZ WHERE SCODE = :PSCODE AND KCODE = :KCODE AND BCODE = :PBCODE\n"
              "  AND HCODE <> ' ' INTO :HOJCNT;\n")
    body = ("KAISINO = 1;\n"
            "SELECT COALESCE(KAISINO, 1) FROM ACCDEF1 WHERE REC = 1 INTO :KAISINO;\n"
            "L = 0;\n"
            "IF (KAISINO > 1) THEN SELECT TNUM FROM SP_CONVERT_12TO16(:KAISINO - 1) INTO :L;\n"
            "SHARE = IIF(PHIBUN = 1, 1, 0);\n"
            "FOR SELECT V.GROUPM0, V.USERCODE FROM KAMOKU_VIEW V\n"
            "    WHERE V.SCODE = :PSCODE AND V.BCODE = :PBCODE AND V.GROUPM0 BETWEEN '4000' AND '6100'\n"
            "    GROUP BY V.SCODE, V.GROUPM0, V.USERCODE ORDER BY V.SCODE, V.GROUPM0, V.USERCODE\n"
            "    INTO :GROUPM0, :USERCODE DO\n"
            "BEGIN\n"
            "  SELECT FIRST 1 KCODE, KNAME, DAC, KEIHKUBU, VELMORA_YOJITU_RATE1, VELMORA_YOJITU_KIND1,\n"
            "    VELMORA_YOJITU_RATE2, VELMORA_YOJITU_KIND2 FROM KAMOKUMST WHERE USERCODE = :USERCODE\n"
            "    INTO :KCODE, :KNAME, :TAISHAKU, :KEIHKUBU, :BRATE, :BKIND, :GRATE, :GKIND;\n"
            "  ANAME = KNAME;\n"
            "%s"
            "%s"
            "END\n") % (ind(read_rates("SCODE = :PSCODE AND KCODE = :KCODE AND HCODE = ' ' AND BCODE = :PBCODE"), 2),
                        ind(hendou_rows(scope, common, True, hojcnt, True), 2))
    return block("CREATE", "SP_YOJITU_HENDOUSONEKI_BUMON",
                 ["PTAX INTEGER", "PHIBUN INTEGER", "PSCODE " + CODE, "PBCODE " + CODE], HENDOU_OUT, HENDOU_DECL, body)


def convert_12to16():
    months = {1: 1, 2: 2, 3: 4, 4: 5, 5: 6, 6: 8, 7: 9, 8: 10, 9: 12, 10: 13, 11: 14, 12: 16}
    return block("CREATE", "SP_CONVERT_12TO16", ["FNUM INTEGER"], ["TNUM INTEGER"], [],
                 "TNUM = CASE FNUM %s ELSE FNUM END;\nSUSPEND;\n"
                 % " ".join("WHEN %d THEN %d" % kv for kv in months.items()))


# --- Objects the current schema holds: the same text ---------------------------------------------------

def schema_text():
    with open(os.path.join(ROOT, "schema", "rarev.sql"), encoding="utf-8") as f:
        return f.read()


def schema_procedure(name):
    """The procedure's text in the current schema, from its header to its closing "^"."""
    m = re.search(r"^CREATE OR ALTER PROCEDURE %s \(.*?^\^\n" % name, schema_text(), re.S | re.M)
    if not m:
        raise SystemExit("schema/rarev.sql holds no procedure " + name)
    return m.group(0)


def schema_table(name):
    """The table's statements in the current schema: its CREATE TABLE and the constraints added to it."""
    text = schema_text()
    m = re.search(r"^CREATE TABLE %s \(.*?^\);\n" % name, text, re.S | re.M)
    if not m:
        raise SystemExit("schema/rarev.sql holds no table " + name)
    out = "RE" + m.group(0)
    for c in re.finditer(r"^ALTER TABLE %s ADD CONSTRAINT .*?;\n" % name, text, re.S | re.M):
        out += c.group(0)
    return out


def siwake_del():
    return schema_procedure("SP_SIWAKE_DEL")


# --- Trial balances of the free layouts and of the closing statements ----------------------------------

TB_OUT = (["GROUPM1 " + CODE, "GROUPM2 " + CODE, "MSTREC INTEGER", "SUBREC INTEGER", "USERCODE " + CODE,
           "KCODE " + CODE, "KNAME " + NAME, "BSPL VARCHAR(1) CHARACTER SET ASCII", "TAISHAKU INTEGER",
           "KAISIZAN " + AMOUNT] + amounts(KAR + KAS))
ZANM = ["ZANM%02d" % i for i in range(15, -1, -1)]
ZANP = ["ZANP%02d" % i for i in range(1, 16)]


def zeigaku_call(branch, dept, rates):
    pairs = ", ".join(":" + c for c in KAR + KAS)
    return ("SELECT %s\n  FROM SP_ZEIGAKU_ADD(%s, %s, :TKIND, %s,\n    %s)\n  INTO %s;\n"
            % (", ".join("R" + c for c in KAR + KAS), branch, dept, pairs, rates, pairs))


def sisanhyo(name, lines, column, scope, kessan=False, prior=None):
    """Lines of the print table with the accounts of its column; kessan adds the prior-year figures."""
    zan = ZANM + (prior or [])
    outs = TB_OUT + amounts(zan) if kessan else TB_OUT
    inputs = ["PTAX INTEGER"] if kessan else ["PTAX INTEGER", "PSCODE " + CODE, "PSITENGROUP " + CODE]
    declares = ["ZKCODE " + CODE, "KKCODE " + CODE, "AKCODE " + CODE, "AUSERCODE " + CODE, "AGROUPM1 " + CODE,
                "AGROUPM2 " + CODE, "ABSPL VARCHAR(1) CHARACTER SET ASCII", "ADAC INTEGER", "ANAME " + NAME,
                "FKCODE " + CODE, "FUSERCODE " + CODE, "NACC INTEGER", "OWNNAME INTEGER", "TKIND INTEGER",
                "M INTEGER", "A1 " + AMOUNT, "A2 " + AMOUNT, "A3 " + AMOUNT, "A4 " + AMOUNT, "B " + AMOUNT,
                "Z " + AMOUNT]
    add = lambda i: "KAR%02d = KAR%02d + A1; KAS%02d = KAS%02d + A3;" % (i, i, i, i)
    prior_text = ""
    if kessan:
        put = "".join("%sIF (M = %d) THEN %s = %s + B + Z;\n" % ("" if m == -15 else "ELSE ", m, c, c)
                      for m, c in zip(range(-15, 16), ZANM + ["ZANP%02d" % i for i in range(1, 16)])
                      if c in zan)
        prior_text = ("FOR SELECT MNUM, SUM(NUKIZAN), SUM(ZEIGAKU) FROM KAMOKU_PZ\n"
                      "    WHERE KCODE = :AKCODE AND MNUM BETWEEN -15 AND %d GROUP BY MNUM INTO :M, :B, :Z DO\n"
                      "BEGIN\n"
                      "  IF (PTAX = 1 AND TKIND = 0) THEN Z = 0;\n"
                      "%s"
                      "END\n") % (15 if prior else 0, ind(put, 2))
    tax = zeigaku_call(":PSCODE" if not kessan else "''", "''", ", ".join(["0"] * 16))
    body = (TAX_CODES
            + "FOR SELECT REC, SUBREC, KNAME1 FROM %s ORDER BY KGROUP, SUBREC INTO :MSTREC, :SUBREC, :KNAME DO\n" % lines
            + "BEGIN\n"
            + ind("KAISIZAN = 0;\n" + zero(KAR + KAS + (zan if kessan else []))
                  + "NACC = 0;\nOWNNAME = 1;\nIF (KNAME IS NULL OR TRIM(KNAME) = '') THEN OWNNAME = 0;\n"
                  "FOR SELECT GROUPM1, GROUPM2, USERCODE, KCODE, BPFLG, DAC, KNAME FROM KAMOKUMST\n"
                  "    WHERE %s = :MSTREC ORDER BY KCODE\n"
                  "    INTO :AGROUPM1, :AGROUPM2, :AUSERCODE, :AKCODE, :ABSPL, :ADAC, :ANAME DO\n" % column
                  + "BEGIN\n"
                  + ind("IF (EXISTS (SELECT 1 FROM KAMOKU_SZ WHERE KCODE = :AKCODE AND %s)) THEN\n" % scope
                        + "BEGIN\n"
                        + ind("B = 0;\n"
                              "SELECT COALESCE(SUM(KAISIZAN), 0) FROM KAMOKU_SZ WHERE KCODE = :AKCODE AND %s INTO :B;\n"
                              "KAISIZAN = KAISIZAN + B;\n"
                              "NACC = NACC + 1;\n"
                              "IF (NACC = 1) THEN\n"
                              "BEGIN\n"
                              "  FKCODE = AKCODE; FUSERCODE = AUSERCODE; GROUPM1 = AGROUPM1; GROUPM2 = AGROUPM2;\n"
                              "  BSPL = ABSPL; TAISHAKU = ADAC;\n"
                              "END\n"
                              "IF (OWNNAME = 0 AND NACC = 1) THEN KNAME = ANAME;\n"
                              "FOR SELECT MNUM, SUM(KAR_NUK), SUM(KAR_TAX), SUM(KAS_NUK), SUM(KAS_TAX) FROM KAMOKU_MS\n"
                              "    WHERE KCODE = :AKCODE AND %s AND MNUM BETWEEN 1 AND 16\n"
                              "    GROUP BY MNUM INTO :M, :A1, :A2, :A3, :A4 DO\n"
                              "BEGIN\n"
                              "  IF (PTAX = 0) THEN BEGIN A1 = A1 + A2; A3 = A3 + A4; END\n"
                              "%s"
                              "END\n"
                              "TKIND = 0;\n"
                              "IF (AKCODE = ZKCODE) THEN TKIND = 1;\n"
                              "ELSE IF (AKCODE = KKCODE) THEN TKIND = 2;\n"
                              "IF (PTAX = 1 AND TKIND > 0) THEN\n"
                              "%s"
                              "%s" % (scope, scope, ind(period_chain(add), 2), ind(tax, 2), prior_text), 2)
                        + "END\n", 2)
                  + "END\n"
                  "IF (NACC > 0) THEN\n"
                  "BEGIN\n"
                  "  IF (NACC > 1 OR OWNNAME = 1) THEN BEGIN KCODE = '-'; USERCODE = '-'; END\n"
                  "  ELSE BEGIN KCODE = FKCODE; USERCODE = FUSERCODE; END\n"
                  "  SUSPEND;\n"
                  "END\n", 2)
            + "END\n")
    return block("ALTER", name, inputs, outs, declares, body)


def sisanhyo_a4():
    return sisanhyo("SP_SISANHYO_A4", "EXTERA4", "EXT1_A4", branch_scope("PSITENGROUP"))


def sisanhyo_a3():
    return sisanhyo_a4().replace("SP_SISANHYO_A4", "SP_SISANHYO_A3").replace("EXTERA4", "EXTERA3") \
        .replace("EXT1_A4", "EXT1_A3")


def sisanhyo_kessan(prior=False):
    return sisanhyo("SP_SISANHYO_KESSAN", "EXTERKS", "EXT1_KS", "1 = 1", True, ZANP if prior else None)


def sisanhyo_bumon_a4():
    """Step 1.0.3's department trial balance, a line returned once an account is counted, its codes "-"
    when the line has its own name or more than one account."""
    with open(os.path.join(ROOT, "src", "dbupdate", "embedded", "dataset", "1.0.3", "04_sisanhyo_bumon_a4.sql"),
              encoding="utf-8") as f:
        text = f.read()
    text = text.replace("SET TERM ^ ;\n", "").replace("SET TERM ; ^\nCOMMIT;\n", "")
    text = text.replace("DECLARE VARIABLE NMON INTEGER;\n", "DECLARE VARIABLE NMON INTEGER;\nDECLARE VARIABLE OWNNAME INTEGER;\n")
    text = text.replace("    NACC = 0;\n", "    NACC = 0;\n    OWNNAME = 1;\n"
                                          "    IF (KNAME IS NULL OR TRIM(KNAME) = '') THEN OWNNAME = 0;\n", 1)
    old_tail = ("    IF (NMON > 0) THEN\n    BEGIN\n      IF (NACC > 1) THEN\n")
    assert old_tail in text
    text = text.replace(old_tail, "    IF (NACC > 0) THEN\n    BEGIN\n      IF (NACC > 1 OR OWNNAME = 1) THEN\n")
    return text


def sisanhyo_bumon_a3():
    return sisanhyo_bumon_a4().replace("SP_SISANHYO_BUMON_A4", "SP_SISANHYO_BUMON_A3").replace("EXTERA4", "EXTERA3") \
        .replace("EXT1_A4", "EXT1_A3")


# --- Budgets -------------------------------------------------------------------------------------------

MONTH_PERIODS = [1, 2, 3, 5, 6, 7, 9, 10, 11, 13, 14, 15]
# The closing period after months 3, 6, 9 and 12.
CLOSING = {3: 4, 6: 8, 9: 12, 12: 16}


def yosan_read():
    y12 = ["YOSAN%02d" % i for i in range(1, 13)]
    outs = (["KGROUP " + CODE, "USERCODE " + CODE, "KCODE " + CODE, "KNAME " + NAME, "HCODE " + CODE,
             "HNAME " + NAME, "TAISHAKU INTEGER"] + amounts(y12))
    put = "".join("%sIF (M = %d) THEN YOSAN%02d = Y;\n" % ("" if k == 1 else "ELSE ", p, k)
                  for k, p in enumerate(MONTH_PERIODS, 1))
    body = ("FOR SELECT V.GROUPM1, V.USERCODE, V.KCODE, MAX(V.KNAME), V.HCODE, MAX(V.HNAME), MAX(V.DAC)\n"
            "    FROM KAMOKU_VIEW V\n"
            "    WHERE V.BPFLG = 'P' AND V.GROUPM1 <> '9900' AND (:PSCODE = ' ' OR V.SCODE = :PSCODE)\n"
            "      AND (:PBCODE = ' ' OR V.BCODE = :PBCODE)\n"
            "    GROUP BY V.GROUPM1, V.USERCODE, V.KCODE, V.HCODE ORDER BY V.GROUPM1, V.USERCODE, V.HCODE\n"
            "    INTO :KGROUP, :USERCODE, :KCODE, :KNAME, :HCODE, :HNAME, :TAISHAKU DO\n"
            "BEGIN\n"
            + ind(zero(y12), 2) +
            "  FOR SELECT MNUM, SUM(IIF(:PFIELD = 1, RYOSAN, BYOSAN)) FROM KAMOKU_MS\n"
            "      WHERE KCODE = :KCODE AND HCODE = :HCODE AND (:PSCODE = ' ' OR SCODE = :PSCODE)\n"
            "        AND (:PBCODE = ' ' OR BCODE = :PBCODE)\n"
            "      GROUP BY MNUM INTO :M, :Y DO\n"
            "  BEGIN\n" + ind(put, 4) + "  END\n"
            "  SUSPEND;\n"
            "END\n")
    return block("ALTER", "SP_YOSAN_READ", ["PFIELD INTEGER", "PSCODE " + CODE, "PBCODE " + CODE], outs,
                 ["M INTEGER", "Y " + AMOUNT], body)


def update_yosansub():
    body = ("IF (PFIELD = 1) THEN\n"
            "  UPDATE KAMOKU_MS SET RYOSAN = :PVALUE\n"
            "    WHERE SCODE = :PSCODE AND KCODE = :PKCODE AND HCODE = :PHCODE AND BCODE = :PBCODE AND MNUM = :PMNO;\n"
            "ELSE\n"
            "  UPDATE KAMOKU_MS SET BYOSAN = :PVALUE\n"
            "    WHERE SCODE = :PSCODE AND KCODE = :PKCODE AND HCODE = :PHCODE AND BCODE = :PBCODE AND MNUM = :PMNO;\n")
    return block("ALTER", "SP_UPDATE_YOSANSUB",
                 ["PFIELD INTEGER", "PSCODE " + CODE, "PKCODE " + CODE, "PHCODE " + CODE, "PBCODE " + CODE,
                  "PMNO INTEGER", "PVALUE " + AMOUNT], [], [], body)


def update_yosan():
    def store(value, period):
        return ("EXECUTE PROCEDURE SP_UPDATE_YOSANSUB(:PFIELD, :PSCODE, :PKCODE, :PHCODE, :PBCODE, %d, %s);\n"
                % (period, value))
    running, given = "T = 0;\n", ""
    for k, p in enumerate(MONTH_PERIODS, 1):
        running += "T = T + COALESCE(PVALUE%d, 0);\n" % k + store(":T", p)
        given += store(":PVALUE%d" % k, p)
        if k in CLOSING:
            running += store(":T", CLOSING[k])
            given += store(":PVALUE%d" % k, CLOSING[k])
    body = ("IF (PSCODE IS NULL OR PSCODE = '') THEN PSCODE = ' ';\n"
            "IF (PBCODE IS NULL OR PBCODE = '') THEN PBCODE = ' ';\n"
            "IF (PHASSEI = 1) THEN\nBEGIN\n" + ind(running, 2) + "END\nELSE\nBEGIN\n" + ind(given, 2) + "END\n")
    return block("ALTER", "SP_UPDATE_YOSAN",
                 ["PFIELD INTEGER", "PHASSEI INTEGER", "PSCODE " + CODE, "PKCODE " + CODE, "PHCODE " + CODE,
                  "PBCODE " + CODE] + ["PVALUE%d %s" % (k, AMOUNT) for k in range(1, 13)], [], ["T " + AMOUNT], body)


# The kana index of a new branch's partner dictionary: rows of the vowels, columns あ to わ.
KANA_ROWS = ["あかさたなはまやらわ", "いきしちにひみ　り　", "うくすつぬふむゆる　", "えけせてねへめ　れ　",
             "おこそとのほもよろ　"]


def sisetumst_after_insert2():
    cases = " ".join("WHEN %d THEN '%s'" % (r * 10 + c + 1, kana)
                     for r, row in enumerate(KANA_ROWS) for c, kana in enumerate(row))
    return ("CREATE TRIGGER SISETUMST_AFTER_INSERT2 FOR SISETUMST ACTIVE AFTER INSERT POSITION 2\n"
            "AS\nBEGIN\n"
            "  UPDATE TORDICTI SET TEXT = CASE SORTCODE %s END\n"
            "    WHERE SCODE = NEW.SCODE AND SORTCODE BETWEEN 1 AND 50;\n"
            "END\n^\n" % cases)


def cashflow_fix():
    return ("CREATE PROCEDURE ONE_TIME_PROC\n"
            "AS\n"
            "DECLARE VARIABLE DT INTEGER;\n"
            "DECLARE VARIABLE CT INTEGER;\n"
            "BEGIN\n"
            "  SELECT DATATYPE, CODETYPE FROM ACCDEF1 WHERE REC = 1 INTO :DT, :CT;\n"
            "  IF (DT = 1 AND CT = 1 AND NOT EXISTS (SELECT 1 FROM CASHFMKU WHERE CM_REC = 2 AND CF_KCODE = '9999')) THEN\n"
            "    INSERT INTO CASHFMKU (CF_REC, CM_REC, CF_CAL, CF_KCODE, CF_CTYPE) VALUES (1, 2, '+', '9999', 1);\n"
            "END\n^\n")


# --- Carry-forward -------------------------------------------------------------------------------------

def kurikosi_zeigaku_add():
    body = ("".join("R%s = %s;" % (c, c) + ("\n" if i % 4 == 3 else " ") for i, c in enumerate(KAR + KAS))
            + "FOR SELECT MNUM, SUM(KAR), SUM(KAS) FROM KAMOKU_TAX\n"
              "    WHERE SCODE = :PSISCODE AND BCODE = :PBUMCODE AND KKUBUN = :PTKCODE AND MNUM BETWEEN 1 AND 16\n"
              "    GROUP BY MNUM INTO :M, :TKAR, :TKAS DO\n"
              "BEGIN\n"
            + ind(period_chain(lambda i: "RKAR%02d = RKAR%02d + TKAR; RKAS%02d = RKAS%02d + TKAS;" % (i, i, i, i)), 2)
            + "END\nSUSPEND;\n")
    return block("CREATE OR ALTER", "SP_KURIKOSI_ZEIGAKU_ADD",
                 ["PSISCODE " + CODE, "PBUMCODE " + CODE, "PTKCODE INTEGER"] + amounts(KAR + KAS),
                 amounts(["R" + c for c in KAR + KAS]), ["M INTEGER", "TKAR " + AMOUNT, "TKAS " + AMOUNT], body)


def sethojokaisizan():
    body = (TAX_CODES + "BCOUNT = 0; PCOUNT = 0;\n"
            "FOR SELECT Z.SCODE, Z.KCODE, Z.HCODE, Z.BCODE, COALESCE(Z.KAISIZAN, 0), K.BPFLG, K.DAC\n"
            "    FROM KAMOKU_SZ Z INNER JOIN KAMOKUMST K ON (K.KCODE = Z.KCODE)\n"
            "    ORDER BY Z.SCODE, Z.KCODE, Z.HCODE DESC, Z.BCODE\n"
            "    INTO :S, :K, :H, :B, :ZAN, :BPFLG, :DAC DO\n"
            "BEGIN\n"
            "  IF (BPFLG = 'B') THEN\n"
            "  BEGIN\n"
            "    BCOUNT = BCOUNT + 1;\n"
            "    SELECT COALESCE(SUM(KAR_NUK), 0), COALESCE(SUM(KAR_TAX), 0), COALESCE(SUM(KAS_NUK), 0),\n"
            "      COALESCE(SUM(KAS_TAX), 0) FROM KAMOKU_MS\n"
            "      WHERE SCODE = :S AND KCODE = :K AND HCODE = :H AND BCODE = :B AND MNUM < 17\n"
            "      INTO :A1, :A2, :A3, :A4;\n"
            "    IF (PTAX = 0) THEN BEGIN DR = A1 + A2; CR = A3 + A4; END\n"
            "    ELSE\n"
            "    BEGIN\n"
            "      DR = A1; CR = A3;\n"
            "      TKIND = 0;\n"
            "      IF (K = ZKCODE) THEN TKIND = 1;\n"
            "      ELSE IF (K = KKCODE) THEN TKIND = 2;\n"
            "      IF (TKIND > 0) THEN\n"
            "      BEGIN\n"
            "        SELECT COALESCE(SUM(KAR), 0), COALESCE(SUM(KAS), 0) FROM KAMOKU_TAX\n"
            "          WHERE SCODE = :S AND BCODE = :B AND KKUBUN = :TKIND AND MNUM < 17 INTO :A2, :A4;\n"
            "        DR = DR + A2; CR = CR + A4;\n"
            "      END\n"
            "    END\n"
            "    IF (DAC = 1 OR DAC = 4) THEN ZAN = ZAN + DR - CR; ELSE ZAN = ZAN + CR - DR;\n"
            "  END\n"
            "  ELSE\n"
            "  BEGIN\n"
            "    PCOUNT = PCOUNT + 1;\n"
            "    ZAN = 0;\n"
            "  END\n"
            "  UPDATE KAMOKU_SZ SET KAISIZAN = :ZAN WHERE SCODE = :S AND KCODE = :K AND HCODE = :H AND BCODE = :B;\n"
            "END\n"
            "SUSPEND;\n")
    return block("ALTER", "SP_SETHOJOKAISIZAN", ["PTAX INTEGER"], ["BCOUNT INTEGER", "PCOUNT INTEGER"],
                 ["ZKCODE " + CODE, "KKCODE " + CODE, "S " + CODE, "K " + CODE, "H " + CODE, "B " + CODE,
                  "BPFLG VARCHAR(1) CHARACTER SET ASCII", "DAC INTEGER", "TKIND INTEGER", "ZAN " + AMOUNT,
                  "A1 " + AMOUNT, "A2 " + AMOUNT, "A3 " + AMOUNT, "A4 " + AMOUNT, "DR " + AMOUNT, "CR " + AMOUNT],
                 body)


def kurikosi(name, per_sub):
    kar19 = ["KAR%02d" % i for i in range(1, 20)]
    kas19 = ["KAS%02d" % i for i in range(1, 20)]
    outs = (["GROUPM1 " + CODE, "GROUPM2 " + CODE, "KCODE " + CODE, "KNAME " + NAME, "HCODE " + CODE,
             "BCODE " + CODE, "BSPL VARCHAR(1) CHARACTER SET ASCII", "HOJCNT INTEGER", "TAISHAKU INTEGER",
             "KAISIZAN " + AMOUNT] + amounts(kar19 + kas19))
    group = "KCODE, HCODE, BCODE" if per_sub else "KCODE, BCODE"
    into = ":KCODE, :HCODE, :BCODE" if per_sub else ":KCODE, :BCODE"
    pairs = ", ".join(":" + c for c in KAR + KAS)
    body = (TAX_CODES + "LASTKEY = NULL;\n"
            + ("" if per_sub else "HCODE = ' ';\n") +
            "FOR SELECT %s, MNUM, SUM(KAR_NUK), SUM(KAR_TAX), SUM(KAS_NUK), SUM(KAS_TAX) FROM KAMOKU_MS\n"
            "    WHERE SCODE = :PSCODE AND MNUM BETWEEN 1 AND 16\n"
            "    GROUP BY %s, MNUM ORDER BY %s, MNUM\n"
            "    INTO %s, :M, :A1, :A2, :A3, :A4 DO\n"
            "BEGIN\n"
            "  IF (LASTKEY IS DISTINCT FROM KCODE || '/' || HCODE || '/' || BCODE) THEN\n"
            "  BEGIN\n"
            "%s"
            "    LASTKEY = KCODE || '/' || HCODE || '/' || BCODE;\n"
            "  END\n"
            "  IF (PTAX = 0) THEN BEGIN A1 = A1 + A2; A3 = A3 + A4; END\n"
            "%s"
            "  IF (M = 16) THEN\n"
            "  BEGIN\n"
            "    HOJCNT = 0;\n"
            "    SELECT COUNT(*) FROM KAMOKU_SZ WHERE SCODE = :PSCODE AND KCODE = :KCODE AND BCODE = ' ' AND HCODE <> ' '\n"
            "      INTO :HOJCNT;\n"
            "    SELECT GROUPM1, GROUPM2, KNAME, BPFLG, DAC FROM KAMOKUMST WHERE KCODE = :KCODE\n"
            "      INTO :GROUPM1, :GROUPM2, :KNAME, :BSPL, :TAISHAKU;\n"
            "    KAISIZAN = 0;\n"
            "    SELECT COALESCE(SUM(KAISIZAN), 0) FROM KAMOKU_SZ\n"
            "      WHERE SCODE = :PSCODE AND KCODE = :KCODE AND BCODE = :BCODE%s INTO :KAISIZAN;\n"
            "    TKIND = 0;\n"
            "    IF (KCODE = ZKCODE) THEN TKIND = 1;\n"
            "    ELSE IF (KCODE = KKCODE) THEN TKIND = 2;\n"
            "    IF (PTAX = 1 AND TKIND > 0) THEN\n"
            "      SELECT %s\n"
            "        FROM SP_KURIKOSI_ZEIGAKU_ADD(:PSCODE, :BCODE, :TKIND, %s)\n"
            "        INTO %s;\n"
            "    KAR17 = 0; KAR18 = 0; KAR19 = 0; KAS17 = 0; KAS18 = 0; KAS19 = 0;\n"
            "    SUSPEND;\n"
            "  END\n"
            "END\n") % (group, group, group, into, ind(zero(kar19 + kas19), 4),
                        ind(period_chain(lambda i: "KAR%02d = A1; KAS%02d = A3;" % (i, i)), 2),
                        " AND HCODE = :HCODE" if per_sub else "",
                        ", ".join("R" + c for c in KAR + KAS), pairs, pairs)
    return block("ALTER", name, ["PTAX INTEGER", "PSCODE " + CODE], outs,
                 ["ZKCODE " + CODE, "KKCODE " + CODE, "LASTKEY VARCHAR(20) CHARACTER SET ASCII", "M INTEGER",
                  "TKIND INTEGER", "A1 " + AMOUNT, "A2 " + AMOUNT, "A3 " + AMOUNT, "A4 " + AMOUNT], body)


def individual_settings():
    """The individual's depreciation of the second account group is booked to 6202; a chart without that
    account keeps 6204, whose key would otherwise refuse the update and stop the step."""
    return ("UPDATE KS_SETSWK_INIT SET GSKEIJYO=0 WHERE ACCGROUP=2;\n"
            "UPDATE KS_SETSWK_INIT SET SYOKYAKU1_KCODE='6202' WHERE ACCGROUP=2 AND SYOKYAKU1_KCODE='6204' "
            "AND EXISTS (SELECT 1 FROM KAMOKUMST WHERE KCODE='6202');\n"
            "Commit;\n")


def step_200_files():
    """{file name: text} of step 2.0.0's generated fragments."""
    return {
        "04_accounts_budgets.sql": accounts_budgets(),
        "05_budget_variance.sql": terms(siwake_del(), convert_12to16(), yojitu_hendou_soneki(),
                                        yojitu_hendousoneki_bumon()),
        "06_outline_dictionaries.sql": outline_dictionaries(),
        "07_individual_settings.sql": individual_settings(),
        "08_trial_balances.sql": terms(sisanhyo_a4(), sisanhyo_a3(), sisanhyo_bumon_a4(), sisanhyo_bumon_a3(),
                                       sisanhyo_kessan()),
        "09_budgets.sql": terms(yosan_read(), update_yosansub(), update_yosan(), sisetumst_after_insert2(),
                                cashflow_fix())
                          + "EXECUTE PROCEDURE ONE_TIME_PROC;\nCOMMIT;\nDROP PROCEDURE ONE_TIME_PROC;\n",
        "10_carry_forward.sql": terms(kurikosi_zeigaku_add(), sethojokaisizan(),
                                      kurikosi("SP_KURIKOSIBUMONZANDAKA", False),
                                      kurikosi("SP_KURIKOSIZANDAKA", True)),
    }


VARIANCE_ITEMS = [(1, "売    上", "0.95", 0, "1.05", 1), (2, "変 動 費", "1.05", 1, "0.95", 0),
                  (3, "限界利益", "0.95", 0, "1.05", 1), (4, "固 定 費", "1.05", 1, "0.95", 0),
                  (5, "営業利益", "0.95", 0, "1.05", 1)]


def accounts_budgets():
    rate_cols = "VELMORA_YOJITU_RATE1, VELMORA_YOJITU_KIND1, VELMORA_YOJITU_RATE2, VELMORA_YOJITU_KIND2"
    return ("ALTER TABLE KAMOKUMST ADD VELMORA_YOJITU_RATE1 CURRENCY, ADD VELMORA_YOJITU_KIND1 INTEGER DEFAULT 0, "
            "ADD VELMORA_YOJITU_RATE2 CURRENCY, ADD VELMORA_YOJITU_KIND2 INTEGER DEFAULT 0;\n"
            "UPDATE KAMOKUMST SET VELMORA_YOJITU_RATE1=Velmora_BadRate, VELMORA_YOJITU_KIND1=Velmora_BadKind, "
            "VELMORA_YOJITU_RATE2=Velmora_GoodRate, VELMORA_YOJITU_KIND2=Velmora_GoodKind;\n"
            "UPDATE KAMOKUMST SET %s WHERE GROUPM0<'4000' OR GROUPM0>'7000';\n"
            "ALTER TABLE KAMOKU_MS ADD RYOSAN CURRENCY;\n"
            "UPDATE KAMOKU_MS SET RYOSAN=0;\n"
            "DROP TRIGGER ACCDEF1_BEFORE_UPDATE;\n"
            "DROP TRIGGER SIWAKE_AFTER_DELETE;\n"
            % ", ".join(c + "=NULL" for c in rate_cols.split(", "))
            + schema_table("VELMORA_YOJITUHENDOU")
            + "".join("INSERT INTO VELMORA_YOJITUHENDOU (REC, MEISHOU, RATE1, KIND1, RATE2, KIND2) "
                      "VALUES (%d, '%s', %s, %d, %s, %d);\n" % row for row in VARIANCE_ITEMS)
            + "COMMIT;\n")


def outline_dictionaries():
    """The outline items; the dictionaries' department keys cleaned and committed before the keys that
    need them clean are built again."""
    text = schema_table("GAIKYOSYO_ITEM")
    for table in ("TEKDIC", "TORDIC"):
        text += ("UPDATE %s SET KAS_BCODE=NULL WHERE KAS_BCODE IS NOT NULL AND "
                 "NOT EXISTS (SELECT 1 FROM BUMONMST B WHERE B.BCODE=%s.KAS_BCODE);\n" % (table, table))
    text += "COMMIT;\n"
    for table in ("TEKDIC", "TORDIC"):
        text += ("ALTER TABLE %s DROP CONSTRAINT %s_KAS_BCODE;\n"
                 "ALTER TABLE %s ADD CONSTRAINT %s_KAS_BCODE FOREIGN KEY (KAS_BCODE) REFERENCES BUMONMST (BCODE) "
                 "ON UPDATE CASCADE ON DELETE SET NULL;\n" % (table, table, table, table))
    return text


# --- Step 2.0.4 ----------------------------------------------------------------------------------------

def monitor_lists_by_branch_order():
    """Step 2.0.0's two journal-screen procedures reading in branch-sequence order."""
    with open(os.path.join(ROOT, "src", "dbupdate", "embedded", "dataset", "2.0.0", "01_monitor_lists.sql"),
              encoding="utf-8") as f:
        text = f.read()
    start = text.index("RECREATE PROCEDURE SP_MONITOR_LISTUP (")
    end = text.index("RECREATE PROCEDURE SP_MONITOR_LISTUP_ENTRYORDER (")
    up, down = text[start:end].split("RECREATE PROCEDURE SP_MONITOR_LISTDOWN (")
    down = "RECREATE PROCEDURE SP_MONITOR_LISTDOWN (" + down
    assert up.count("ORDER BY SWKREC DESC") == 1 and down.count("ORDER BY SWKREC\n") == 1
    up = up.replace("ORDER BY SWKREC DESC", "ORDER BY SITREC DESC, REC DESC").replace("RECREATE", "ALTER", 1)
    down = down.replace("ORDER BY SWKREC\n", "ORDER BY SITREC, REC\n").replace("RECREATE", "ALTER", 1)
    return "SET TERM ^ ;\n" + up + down + "SET TERM ; ^\n"


# The real-estate individual's initial depreciation settings: per account group its accounts (the last
# row without one), and the values that follow the group.
REALESTATE_GROUPS = [
    (0, ["1401", "1402", "1403", "1404", "1405", "1406", "1407", "1408", "1409", "1410", "1411", "1412", "1416"],
     0, 1, 1, "'1416'", "'6202'", "'1608'", "'2205'"),
    (1, ["1501", "1502", "1503", "1504", "1505", "1506"], 1, 3, 0, "NULL", "NULL", "NULL", "NULL"),
    (2, ["1601", "1602", "1603", "1604", "1605", "1606", "1607", "1608", "1620"], 2, 3, 0, "NULL", "NULL", "NULL",
     "NULL"),
    (3, ["1701", "1702", "1703"], 3, 1, 1, "NULL", "'6202'", "'1608'", "'2205'"),
]


def realestate_settings():
    out = ["SET GENERATOR KSSETSWKINIT_GEN TO 0;", "DELETE FROM KS_SETSWK_INIT;"]
    for kgroup, codes, taisyou, houhou, setswk, ruikei, syokyaku, owner, baieki in REALESTATE_GROUPS:
        for code in codes + [None]:
            keijyo = 1 if code is None and kgroup == 0 else 0
            out.append("INSERT INTO KS_SETSWK_INIT VALUES (0,2,%d,%s,1,'購入',%d,%d,0,%d,0,%d,%s,%s,NULL,%s,'償却',%s,"
                       "'売却',%s,'除却',%s,'売却');"
                       % (kgroup, "'%s'" % code if code else "NULL", taisyou, keijyo, houhou, setswk, ruikei,
                          syokyaku, owner, owner, owner, baieki))
    out += ["SET GENERATOR KSSETSWK_GEN TO 0;", "DELETE FROM KS_SETSWK;"]
    return "\n".join(out) + "\n"


def sisanhyo_own_name_of_account(text):
    """A line name equal to its account's name counts as no name of its own."""
    old = "IF (OWNNAME = 0 AND NACC = 1) THEN KNAME = ANAME;\n"
    assert old in text
    return text.replace(old, "IF (NACC = 1 AND KNAME = ANAME) THEN OWNNAME = 0;\n" + old.strip() + "\n")


def sisanhyo_bumon_own_name_of_account(text):
    old = "        NACC = NACC + 1;\n"
    assert text.count(old) == 1
    return text.replace(old, old + "        IF (NACC = 1 AND KNAME = ANAME) THEN OWNNAME = 0;\n")


def trial_balances_204():
    a4 = sisanhyo_own_name_of_account(sisanhyo_a4())
    a3 = a4.replace("SP_SISANHYO_A4", "SP_SISANHYO_A3").replace("EXTERA4", "EXTERA3").replace("EXT1_A4", "EXT1_A3")
    bumon_a4 = sisanhyo_bumon_own_name_of_account(sisanhyo_bumon_a4())
    bumon_a3 = bumon_a4.replace("SP_SISANHYO_BUMON_A4", "SP_SISANHYO_BUMON_A3").replace("EXTERA4", "EXTERA3") \
        .replace("EXT1_A4", "EXT1_A3")
    return terms(a4, a3, bumon_a4, bumon_a3, sisanhyo_own_name_of_account(sisanhyo_kessan(True)))


def exchange():
    """The communication ID with its one row, the journal update, the exchanged entries: as the schema has them."""
    return (schema_table("TUSIN_ID") + "INSERT INTO TUSIN_ID(REC,HOLDER,PASWORD) VALUES(1, '', '');\n"
            + terms(schema_procedure("SP_SIWAKE_UPD")) + schema_table("SUITOTYO_SABUN"))


def kanendo_bumon_zandaka_a4():
    zan, yosan = step_procedures.ZAN, step_procedures.YOSAN
    outs = ["GROUPM1 " + CODE, "GROUPM2 " + CODE, "MSTREC INTEGER", "SUBREC INTEGER"] + amounts(zan + yosan)
    own = "SCODE = :PSCODE AND KCODE = :KCODE AND BCODE = :PBCODE"
    common = "SCODE = :PSCODE AND KCODE = :KCODE AND BCODE = '00'"
    add_zan = "".join("%sIF (M = %d) THEN %s = %s + V;\n" % ("" if m == -32 else "ELSE ", m, c, c)
                      for m, c in zip(range(-32, 16), zan))
    add_yosan = "".join("%sIF (M = %d) THEN YOSAN%02d = YOSAN%02d + V;\n" % ("" if s == 1 else "ELSE ", s, s, s)
                        for s in range(1, 16))
    body = (
        "IF (PHIBUN = 1) THEN\n"
        "BEGIN\n"
        "  FOR SELECT REC, SUBREC FROM EXTERA4 ORDER BY KGROUP, SUBREC INTO :MSTREC, :SUBREC DO\n"
        "    FOR SELECT K.KCODE, K.GROUPM1, K.GROUPM2 FROM KAMOKUMST K\n"
        "        WHERE K.EXT1_A4 = :MSTREC AND EXISTS (SELECT 1 FROM KAMOKU_SZ Z WHERE Z.SCODE = :PSCODE AND\n"
        "          Z.KCODE = K.KCODE AND Z.BCODE = :PBCODE AND Z.HCODE = ' ')\n"
        "        ORDER BY K.KCODE INTO :KCODE, :GROUPM1, :GROUPM2 DO\n"
        "    BEGIN\n"
        + ind(read_rates(own + " AND HCODE = ' '") + zero(zan + yosan)
              + "IF (PBCODE = '00') THEN\n"
                "  FOR SELECT MNUM, FLOOR(SUM(NUKIZAN * HAIBUN * 0.01) + 0.5) FROM KAMOKU_PZ\n"
                "      WHERE %s AND MNUM < 16 GROUP BY MNUM INTO :M, :V DO\n"
                "  BEGIN\n%s  END\n"
                "ELSE\n"
                "  FOR SELECT MNUM, SUM(NUKIZAN) FROM KAMOKU_PZ\n"
                "      WHERE %s AND MNUM < 16 GROUP BY MNUM INTO :M, :V DO\n"
                "  BEGIN\n%s  END\n"
                "FOR SELECT MNUM, SUM(BYOSAN) FROM KAMOKU_MS WHERE %s AND MNUM BETWEEN 1 AND 15\n"
                "    GROUP BY MNUM INTO :M, :V DO\n"
                "BEGIN\n"
                "%s"
                "  IF (PBCODE = '00') THEN V = FLOOR(0.5 + V * R);\n"
                "%s"
                "END\n"
                "IF (PBCODE <> '00') THEN\n"
                "BEGIN\n"
                "  FOR SELECT MNUM, SUM(NUKIZAN) FROM KAMOKU_PZ WHERE %s AND MNUM < 16\n"
                "      GROUP BY MNUM INTO :M, :V DO\n"
                "  BEGIN\n"
                "    R = 0;\n"
                "    SELECT HAIBUN * 0.01 FROM KAMOKU_PZ WHERE %s AND HCODE = ' ' AND MNUM = :M INTO :R;\n"
                "    V = FLOOR(0.5 + V * COALESCE(R, 0));\n"
                "%s"
                "  END\n"
                "  FOR SELECT MNUM, SUM(BYOSAN) FROM KAMOKU_MS WHERE %s AND MNUM BETWEEN 1 AND 15\n"
                "      GROUP BY MNUM INTO :M, :V DO\n"
                "  BEGIN\n"
                "%s"
                "    V = FLOOR(0.5 + V * R);\n"
                "%s"
                "  END\n"
                "END\n"
                "SUSPEND;\n" % (own, ind(add_zan, 4), own, ind(add_zan, 4), own, ind(ratio_of(), 2),
                                ind(add_yosan, 2), common, own, ind(add_zan, 4), common, ind(ratio_of(), 4),
                                ind(add_yosan, 4)), 6)
        + "    END\n"
        "END\n"
        "ELSE\n"
        "  FOR SELECT REC, SUBREC, KGROUP FROM EXTERA4 ORDER BY KGROUP, SUBREC INTO :MSTREC, :SUBREC, :GROUPM1 DO\n"
        "  BEGIN\n"
        + ind(zero(zan + yosan)
              + "GROUPM2 = GROUPM1;\n"
                "FOR SELECT P.MNUM, SUM(P.NUKIZAN) FROM KAMOKU_PZ P INNER JOIN KAMOKUMST K ON (K.KCODE = P.KCODE)\n"
                "    WHERE K.EXT1_A4 = :MSTREC AND P.SCODE = :PSCODE AND P.BCODE = :PBCODE AND P.MNUM < 16\n"
                "    GROUP BY P.MNUM INTO :M, :V DO\n"
                "BEGIN\n%s"
                "END\n"
                "FOR SELECT S.MNUM, SUM(S.BYOSAN) FROM KAMOKU_MS S INNER JOIN KAMOKUMST K ON (K.KCODE = S.KCODE)\n"
                "    WHERE K.EXT1_A4 = :MSTREC AND K.BPFLG = 'P' AND S.SCODE = :PSCODE AND S.BCODE = :PBCODE\n"
                "      AND S.MNUM BETWEEN 1 AND 15 GROUP BY S.MNUM INTO :M, :V DO\n"
                "BEGIN\n%s"
                "END\n"
                "SUSPEND;\n" % (ind(add_zan, 2), ind(add_yosan, 2)), 4)
        + "  END\n")
    return block("CREATE", "SP_KANENDO_BUMON_ZANDAKA_A4", ["PSCODE " + CODE, "PBCODE " + CODE, "PHIBUN INTEGER"],
                 outs, ["KCODE " + CODE, "M INTEGER", "V " + AMOUNT, "R " + AMOUNT] + amounts(RATES), body)


def multi_year():
    group = step_procedures.kanendo_bumon_groupzandaka().replace("SET TERM ^ ;\n", "").replace("SET TERM ; ^\n", "")
    return terms(kanendo_bumon_zandaka_a4(), group)


def step_204_files():
    """{file name: text} of step 2.0.4's fragments; the depreciation settings go in only where they apply."""
    return {
        "01_monitor_lists.sql": monitor_lists_by_branch_order(),
        "02_realestate_settings.sql": realestate_settings(),
        "03_trial_balances.sql": trial_balances_204(),
        "04_exchange.sql": exchange(),
        "05_multi_year.sql": multi_year(),
        "06_hojo_kamokusz_ins.sql": terms(schema_procedure("SP_HOJO_KAMOKUSZ_INS")),
    }
