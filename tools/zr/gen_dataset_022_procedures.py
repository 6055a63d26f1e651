"""Writes the balance and budget procedures of data-set update step 0.2.2 into
src/dbupdate/embedded/dataset/0.2.2: the six of the first block, the six of the second and the four of
the third with the asset journal settings' caller after them. Their month columns are filled slot by
slot, which is why they are generated. The build reads only the written files.

    tools/gen_dataset_022_procedures.py            writes the files
    tools/gen_dataset_022_procedures.py --check    exit 1 when a committed file differs from what it would write
"""
import argparse
import sys

from zr import step_procedures as common
from zr.generated import Output

OUT = "src/dbupdate/embedded/dataset/0.2.2/"
CODE = common.CODE
AMOUNT = common.AMOUNT
NAME = "VARCHAR(28) CHARACTER SET SJIS_0208"
ZAN = common.ZAN
YOSAN = common.YOSAN
# Months 1 to 12 of the fiscal year and their period slots; 4, 8, 12 and 16 are the closing periods.
MONTH_SLOTS = [1, 2, 3, 5, 6, 7, 9, 10, 11, 13, 14, 15]


def ind(text, n):
    return "".join((" " * n + line if line else line) + "\n" for line in text.splitlines())


def reset(cols, n):
    return common.reset(cols, " " * n)


def declares(items):
    return "".join("DECLARE VARIABLE %s;\n" % d for d in items)


def procedure(name, inputs, outputs, local, body, verb="RECREATE"):
    head = "%s PROCEDURE %s" % (verb, name)
    if inputs:
        head += " (\n  " + ",\n  ".join(inputs) + ")"
    if outputs:
        head += "\nRETURNS (\n  " + ",\n  ".join(outputs) + ")"
    return "%s\nAS\n%sBEGIN\n%sEND\n^\n" % (head, declares(local), body)


def amounts(cols):
    return ["%s %s" % (c, AMOUNT) for c in cols]


def put_month(cols, indent, slot="M", value="V"):
    """The month column of a period slot; the closing slots have none."""
    return "".join("%sIF (%s = %d) THEN %s = %s;\n" % (indent, slot, s, c, value) for s, c in zip(MONTH_SLOTS, cols))


def kaisino_limit(var):
    return ("%s = CASE KAISINO WHEN 3 THEN 4 WHEN 4 THEN 5 WHEN 5 THEN 6 WHEN 6 THEN 8 WHEN 7 THEN 9 WHEN 8 THEN 10\n"
            "  WHEN 9 THEN 12 WHEN 10 THEN 13 WHEN 11 THEN 14 WHEN 12 THEN 16 ELSE KAISINO END;\n" % var)


def read_kaisino():
    return ("KAISINO = 1;\n"
            "SELECT COALESCE(KAISINO, 1) FROM ACCDEF1 WHERE REC = 1 INTO :KAISINO;\n")


# ---------------------------------------------------------------- block A

def bumonkaisizan_count():
    body = ind("""RECCOUNT = 0;
SELECT COUNT(*) FROM KAMOKU_VIEW V
  WHERE V.SCODE = :PSCODE AND V.BCODE = '00'
    AND (V.HCODE <> ' ' OR (SELECT COUNT(*) FROM KAMOKU_SZ Z
                             WHERE Z.SCODE = :PSCODE AND Z.KCODE = V.KCODE AND Z.BCODE = '00') < 2)
  INTO :RECCOUNT;
SUSPEND;""", 2)
    return procedure("SP_BUMONKAISIZAN_COUNT", ["PSCODE " + CODE], ["RECCOUNT INTEGER"], [], body, "ReCREATE")


def bumonkaisizan_list():
    outs = ["BCODE " + CODE, "KGROUP " + CODE, "KCODE " + CODE, "USERCODE " + CODE, "HCODE " + CODE,
            "KNAME " + NAME, "HNAME " + NAME, "HCNT INTEGER", "DAC INTEGER", "KAISIZAN " + AMOUNT,
            "BUMGOUKEI " + AMOUNT]
    body = ind("""FOR SELECT DISTINCT V.BCODE, V.GROUPM0, V.KCODE, V.USERCODE, V.HCODE, V.KNAME, V.HNAME, V.DAC, V.KAISIZAN
    FROM KAMOKU_VIEW V WHERE V.SCODE = :PSCODE AND V.BCODE <> ' '
    ORDER BY V.BCODE, V.GROUPM0, V.USERCODE, V.HCODE
    INTO :BCODE, :KGROUP, :KCODE, :USERCODE, :HCODE, :KNAME, :HNAME, :DAC, :KAISIZAN DO
BEGIN
  BUMGOUKEI = 0;
  SELECT COALESCE(SUM(KAISIZAN), 0) FROM KAMOKU_SZ WHERE SCODE = :PSCODE AND KCODE = :KCODE AND HCODE = :HCODE
    INTO :BUMGOUKEI;
  HCNT = 0;
  IF (HCODE = ' ') THEN
    SELECT COUNT(*) FROM KAMOKU_SZ WHERE SCODE = :PSCODE AND KCODE = :KCODE AND BCODE = :BCODE INTO :HCNT;
  SUSPEND;
END""", 2)
    return procedure("SP_BUMONKAISIZAN_LIST", ["PSCODE " + CODE], outs, [], body, "ReCREATE")


def kaisizan_list():
    outs = ["KGROUP " + CODE, "KCODE " + CODE, "USERCODE " + CODE, "KNAME " + NAME, "HCODE " + CODE,
            "HNAME " + NAME, "DAC INTEGER", "BPFLG CHAR(1) CHARACTER SET ASCII", "KAISIZAN " + AMOUNT,
            "BUMONZAN " + AMOUNT]
    body = ind("""SHOKUTI = '';
SELECT CODE FROM SYSKMKCODEINF('諸口') INTO :SHOKUTI;
FOR SELECT DISTINCT V.GROUPM0, V.KCODE, V.USERCODE, V.KNAME, V.HCODE, V.HNAME, V.DAC, V.BPFLG
    FROM KAMOKU_VIEW V
    WHERE V.SCODE = :PSCODE AND V.KCODE IS DISTINCT FROM :SHOKUTI
      AND (V.HCODE <> ' ' OR (SELECT COUNT(*) FROM KAMOKU_SZ Z WHERE Z.SCODE = :PSCODE AND Z.KCODE = V.KCODE
                                AND Z.BCODE IN (' ', '00')) < 2)
    ORDER BY V.GROUPM0, V.KCODE, V.HCODE
    INTO :KGROUP, :KCODE, :USERCODE, :KNAME, :HCODE, :HNAME, :DAC, :BPFLG DO
BEGIN
  KAISIZAN = 0;
  BUMONZAN = 0;
  SELECT SUM(KAISIZAN) FROM KAMOKU_SZ WHERE SCODE = :PSCODE AND KCODE = :KCODE AND HCODE = :HCODE
    INTO :KAISIZAN;
  SELECT SUM(KAISIZAN) FROM KAMOKU_SZ WHERE SCODE = :PSCODE AND KCODE = :KCODE AND HCODE = :HCODE
      AND BCODE NOT IN ('00', ' ')
    INTO :BUMONZAN;
  SUSPEND;
END""", 2)
    return procedure("SP_KAISIZAN_LIST", ["PSCODE " + CODE, "PSHOKUTI " + CODE], outs, ["SHOKUTI " + CODE], body,
                     "ReCREATE")


def kaisizan_count():
    body = ind("""RECCOUNT = 0;
SELECT COUNT(*) FROM SP_KAISIZAN_LIST(:PSCODE, :PSHOKUTI) INTO :RECCOUNT;
SUSPEND;""", 2)
    return procedure("SP_KAISIZAN_COUNT", ["PSCODE " + CODE, "PSHOKUTI " + CODE], ["RECCOUNT INTEGER"], [], body,
                     "ReCREATE")


def kanendozan_yomikomi():
    outs = (["KGROUP " + CODE, "USERCODE " + CODE, "KCODE " + CODE, "KNAME " + NAME, "HCODE " + CODE,
             "HNAME " + NAME, "BSPL VARCHAR(1) CHARACTER SET ASCII", "TAISHAKU INTEGER"] + amounts(ZAN))
    body = ind(read_kaisino() + kaisino_limit("SLOTLIMIT") + """FOR SELECT V.GROUPM0, V.USERCODE, V.KCODE, V.KNAME, V.HCODE, V.HNAME, V.BPFLG, V.DAC FROM KAMOKU_VIEW V
    WHERE V.SCODE = :PSCODE AND V.BCODE = :PBCODE AND V.GROUPM0 <> '9900'
    ORDER BY V.GROUPM0, V.USERCODE, V.HCODE
    INTO :KGROUP, :USERCODE, :KCODE, :KNAME, :HCODE, :HNAME, :BSPL, :TAISHAKU DO
BEGIN
%s  FOR SELECT MNUM, COALESCE(SUM(NUKIZAN), 0) FROM KAMOKU_PZ
      WHERE KCODE = :KCODE AND HCODE = :HCODE AND (:PSCODE = ' ' OR SCODE = :PSCODE)
        AND (:PBCODE = ' ' OR BCODE = :PBCODE) AND MNUM < :SLOTLIMIT
      GROUP BY MNUM INTO :M, :V DO
  BEGIN
%s  END
  SUSPEND;
END""" % (reset(ZAN, 2), common.put_zan("    ")), 2)
    return procedure("SP_KANENDOZAN_YOMIKOMI", ["PSCODE " + CODE, "PBCODE " + CODE], outs,
                     ["KAISINO INTEGER", "SLOTLIMIT INTEGER", "M INTEGER", "V " + AMOUNT], body, "ReCREATE")


def zandaka_outputs():
    return ["USERCODE " + CODE, "KCODE " + CODE, "HCODE " + CODE] + amounts(ZAN + YOSAN)


def kanendo_bumon_groupzandaka():
    group = "BCODE IN (SELECT G.BCODE FROM GROUPLIST G WHERE G.GCODE = :PGCODE)"
    body = ind("""FOR SELECT DISTINCT V.KCODE, V.USERCODE FROM KAMOKU_VIEW V
    WHERE V.SCODE = :PSCODE AND V.%(group)s
    ORDER BY V.KCODE INTO :KCODE, :USERCODE DO
BEGIN
  FOR SELECT DISTINCT HCODE FROM KAMOKU_SZ WHERE SCODE = :PSCODE AND KCODE = :KCODE AND %(group)s
      ORDER BY HCODE INTO :HCODE DO
  BEGIN
    /* Every column of a row starts at 0: a period without a row is no balance of the row before. */
%(reset)s    FOR SELECT MNUM, COALESCE(SUM(BYOSAN), 0) FROM KAMOKU_MS
        WHERE SCODE = :PSCODE AND KCODE = :KCODE AND HCODE = :HCODE AND %(group)s AND MNUM < 16
        GROUP BY MNUM INTO :M, :V DO
    BEGIN
%(yosan)s    END
    FOR SELECT MNUM, COALESCE(SUM(NUKIZAN), 0) FROM KAMOKU_PZ
        WHERE SCODE = :PSCODE AND KCODE = :KCODE AND HCODE = :HCODE AND %(group)s AND MNUM < 16
        GROUP BY MNUM INTO :M, :V DO
    BEGIN
%(zan)s    END
    SUSPEND;
  END
END""" % dict(group=group, reset=reset(YOSAN + ZAN, 4), yosan=common.put_yosan("      "),
              zan=common.put_zan("      ")), 2)
    return procedure("SP_KANENDO_BUMON_GROUPZANDAKA", ["PSCODE " + CODE, "PGCODE " + CODE], zandaka_outputs(),
                     ["M INTEGER", "V " + AMOUNT], body, "ReCREATE")


# ---------------------------------------------------------------- block B

def kanendo_bumon_zandaka():
    rates = ["R%02d" % s for s in range(1, 17)]
    rate_of = "".join("IF (M = %d) THEN R = R%02d;\n" % (s, s) for s in range(1, 17))
    body = ind(read_kaisino() + """FOR SELECT DISTINCT V.USERCODE, V.KCODE FROM KAMOKU_VIEW V
    WHERE V.SCODE = :PSCODE AND V.BCODE = :PBCODE
    ORDER BY V.USERCODE, V.KCODE INTO :USERCODE, :KCODE DO
BEGIN
%(reset_rates)s  IF (PHIBUN = 1) THEN
    SELECT %(haibun)s FROM KAMOKU_SZ
      WHERE SCODE = :PSCODE AND KCODE = :KCODE AND HCODE = ' ' AND BCODE = :PBCODE
      INTO %(rate_vars)s;
  FOR SELECT HCODE FROM KAMOKU_SZ WHERE SCODE = :PSCODE AND KCODE = :KCODE AND BCODE = :PBCODE
      ORDER BY HCODE INTO :HCODE DO
  BEGIN
%(reset)s    FOR SELECT MNUM, COALESCE(BYOSAN, 0) FROM KAMOKU_MS
        WHERE SCODE = :PSCODE AND KCODE = :KCODE AND HCODE = :HCODE AND BCODE = :PBCODE AND MNUM < 16
        INTO :M, :V DO
    BEGIN
      IF (PHIBUN = 1) THEN
      BEGIN
        R = 0;
%(rate_of)s        IF (PBCODE = '00') THEN
          V = FLOOR(0.5 + V * R * 0.01);
        ELSE
        BEGIN
          C = 0;
          SELECT COALESCE(SUM(BYOSAN), 0) FROM KAMOKU_MS
            WHERE SCODE = :PSCODE AND KCODE = :KCODE AND BCODE = '00' AND MNUM = :M INTO :C;
          V = V + FLOOR(0.5 + C * R * 0.01);
        END
      END
%(yosan)s    END
    FOR SELECT MNUM, COALESCE(NUKIZAN, 0), COALESCE(HAIBUN, 0) FROM KAMOKU_PZ
        WHERE SCODE = :PSCODE AND KCODE = :KCODE AND HCODE = :HCODE AND BCODE = :PBCODE AND MNUM < :KAISINO
        INTO :M, :V, :R DO
    BEGIN
      IF (PHIBUN = 1) THEN
      BEGIN
        IF (PBCODE = '00') THEN
          V = FLOOR(0.5 + V * R * 0.01);
        ELSE
        BEGIN
          C = 0;
          SELECT COALESCE(NUKIZAN, 0) FROM KAMOKU_PZ
            WHERE SCODE = :PSCODE AND KCODE = :KCODE AND HCODE = :HCODE AND BCODE = '00' AND MNUM = :M INTO :C;
          V = V + FLOOR(0.5 + C * R * 0.01);
        END
      END
%(zan)s    END
    SUSPEND;
  END
END""" % dict(reset_rates=reset(rates, 2), haibun=", ".join("COALESCE(HAIBUN%02d, 0)" % s for s in range(1, 17)),
              rate_vars=", ".join(":" + r for r in rates), reset=reset(YOSAN + ZAN, 4),
              rate_of=ind(rate_of, 8), yosan=common.put_yosan("      "), zan=common.put_zan("      ")), 2)
    return procedure("SP_KANENDO_BUMON_ZANDAKA", ["PSCODE " + CODE, "PBCODE " + CODE, "PHIBUN INTEGER"],
                     zandaka_outputs(),
                     ["KAISINO INTEGER", "M INTEGER", "V " + AMOUNT, "C " + AMOUNT, "R " + AMOUNT] + amounts(rates),
                     body)


def kanendo_zandaka():
    branch = "(:PSCODE = '' OR SCODE = :PSCODE)"
    body = ind(read_kaisino() + """FOR SELECT DISTINCT V.USERCODE, V.KCODE FROM KAMOKU_VIEW V
    WHERE (:PSCODE = '' OR V.SCODE = :PSCODE)
    ORDER BY V.USERCODE, V.KCODE INTO :USERCODE, :KCODE DO
BEGIN
  FOR SELECT DISTINCT HCODE FROM KAMOKU_SZ WHERE %(branch)s AND KCODE = :KCODE
      ORDER BY HCODE INTO :HCODE DO
  BEGIN
%(reset)s    FOR SELECT MNUM, COALESCE(SUM(BYOSAN), 0) FROM KAMOKU_MS
        WHERE %(branch)s AND KCODE = :KCODE AND HCODE = :HCODE AND MNUM < 16
        GROUP BY MNUM INTO :M, :V DO
    BEGIN
%(yosan)s    END
    FOR SELECT MNUM, COALESCE(SUM(NUKIZAN), 0) FROM KAMOKU_PZ
        WHERE %(branch)s AND KCODE = :KCODE AND HCODE = :HCODE AND MNUM < :KAISINO
        GROUP BY MNUM INTO :M, :V DO
    BEGIN
%(zan)s    END
    SUSPEND;
  END
END""" % dict(branch=branch, reset=reset(YOSAN + ZAN, 4), yosan=common.put_yosan("      "),
              zan=common.put_zan("      ")), 2)
    return procedure("SP_KANENDO_ZANDAKA", ["PSCODE " + CODE], zandaka_outputs(),
                     ["KAISINO INTEGER", "M INTEGER", "V " + AMOUNT], body)


def mb_select_kanendozan():
    zz = ["ZZ_ZAN%d" % k for k in range(1, 17)]
    z = ["Z_ZAN%d" % k for k in range(1, 17)]
    t = ["T_ZAN%d" % k for k in range(1, 17)]
    outs = (["KGROUP " + CODE, "KCODE " + CODE, "BCODE " + CODE, "KNAME " + NAME, "BNAME " + NAME, "DAC INTEGER",
             "ZZZ_ZAN16 " + AMOUNT] + amounts(zz + z + t))
    put = "IF (M = -32) THEN ZZZ_ZAN16 = V;\n" + "".join(
        "IF (M = %d) THEN %s = V;\n" % (m, c)
        for m, c in list(zip(range(-31, -15), zz)) + list(zip(range(-15, 1), z)) + list(zip(range(1, 17), t)))
    amount = "SUM(P.NUKIZAN + IIF(:PTAXUH = 0, P.ZEIGAKU, 0))"
    body = ind("""B = COALESCE(NULLIF(PBCODE, ''), ' ');
/* " " sums every department into one row per account; a department code keeps to that department. */
BCODE = IIF(B = ' ', '', B);
FOR SELECT V.GROUPM0, P.KCODE, MIN(V.KNAME), MIN(V.BNAME), MIN(V.DAC)
    FROM KAMOKU_PZ P
    JOIN KAMOKU_VIEW V ON V.SCODE = P.SCODE AND V.KCODE = P.KCODE AND V.HCODE = P.HCODE AND V.BCODE = P.BCODE
    WHERE P.SCODE = :PSCODE AND P.HCODE = ' ' AND V.GROUPM0 < '9900' AND (:B = ' ' OR P.BCODE = :B)
    GROUP BY V.GROUPM0, P.KCODE
    ORDER BY V.GROUPM0, P.KCODE
    INTO :KGROUP, :KCODE, :KNAME, :BNAME, :DAC DO
BEGIN
  IF (B = ' ') THEN BNAME = '';
%(reset)s  FOR SELECT P.MNUM, COALESCE(%(amount)s, 0) FROM KAMOKU_PZ P
      JOIN KAMOKU_VIEW V ON V.SCODE = P.SCODE AND V.KCODE = P.KCODE AND V.HCODE = P.HCODE AND V.BCODE = P.BCODE
      WHERE P.SCODE = :PSCODE AND P.KCODE = :KCODE AND P.HCODE = ' '
        AND (:B = ' ' OR P.BCODE = :B)
      GROUP BY P.MNUM INTO :M, :V DO
  BEGIN
%(put)s  END
  SUSPEND;
END""" % dict(reset=reset(["ZZZ_ZAN16"] + zz + z + t, 2), amount=amount, put=ind(put, 4)), 2)
    return procedure("SP_MB_SELECT_KANENDOZAN", ["PSCODE " + CODE, "PBCODE " + CODE, "PTAXUH INTEGER"], outs,
                     ["B " + CODE, "M INTEGER", "V " + AMOUNT], body)


def mb_select_month(name, column, prefix):
    cols = ["%s%d" % (prefix, n) for n in range(1, 13)]
    outs = ["KGROUP " + CODE, "KCODE " + CODE, "BCODE " + CODE, "KNAME " + NAME, "BNAME " + NAME] + amounts(cols)
    body = ind("""B = COALESCE(NULLIF(PBCODE, ''), ' ');
BCODE = IIF(B = ' ', '', B);
FOR SELECT V.GROUPM0, S.KCODE, MIN(V.KNAME), MIN(V.BNAME)
    FROM KAMOKU_MS S
    JOIN KAMOKU_VIEW V ON V.SCODE = S.SCODE AND V.KCODE = S.KCODE AND V.HCODE = S.HCODE AND V.BCODE = S.BCODE
    WHERE S.SCODE = :PSCODE AND S.HCODE = ' ' AND V.GROUPM0 >= '4000' AND V.GROUPM0 < '9900'
      AND (:B = ' ' OR S.BCODE = :B)
    GROUP BY V.GROUPM0, S.KCODE
    ORDER BY V.GROUPM0, S.KCODE
    INTO :KGROUP, :KCODE, :KNAME, :BNAME DO
BEGIN
  IF (B = ' ') THEN BNAME = '';
%(reset)s  FOR SELECT S.MNUM, COALESCE(SUM(S.%(column)s), 0) FROM KAMOKU_MS S
      JOIN KAMOKU_VIEW V ON V.SCODE = S.SCODE AND V.KCODE = S.KCODE AND V.HCODE = S.HCODE AND V.BCODE = S.BCODE
      WHERE S.SCODE = :PSCODE AND S.KCODE = :KCODE AND S.HCODE = ' ' AND (:B = ' ' OR S.BCODE = :B)
      GROUP BY S.MNUM INTO :M, :V DO
  BEGIN
%(put)s  END
  SUSPEND;
END""" % dict(reset=reset(cols, 2), column=column, put=put_month(cols, "    ")), 2)
    return procedure(name, ["PSCODE " + CODE, "PBCODE " + CODE], outs, ["B " + CODE, "M INTEGER", "V " + AMOUNT],
                     body)


def mb_update_jissekiyosan():
    months = ["M%02d" % n for n in range(1, 13)]
    month_of_slot = "".join("IF (M = %d) THEN %s = V;\n" % (s, c) for s, c in zip(MONTH_SLOTS, months))
    # previous year: month n is MNUM slot - 16; the closing slots carry the running sum only
    prior = "".join("IF (M = %d) THEN %s = A;\n" % (s - 16, c) for s, c in zip(MONTH_SLOTS, months))
    body = ind("""B = COALESCE(NULLIF(PBCODE, ''), ' ');
S1 = PMNUM1 + CASE WHEN PMNUM1 BETWEEN 4 AND 6 THEN 1 WHEN PMNUM1 BETWEEN 7 AND 9 THEN 2
                   WHEN PMNUM1 BETWEEN 10 AND 12 THEN 3 ELSE 0 END;
S2 = PMNUM2 + CASE WHEN PMNUM2 BETWEEN 4 AND 6 THEN 1 WHEN PMNUM2 BETWEEN 7 AND 9 THEN 2
                   WHEN PMNUM2 BETWEEN 10 AND 12 THEN 3 ELSE 0 END;
/* The budget is held as running totals: back to the amount of each month. */
%(reset)sRUN = 0;
FOR SELECT S.MNUM, COALESCE(SUM(S.BYOSAN), 0) FROM KAMOKU_MS S
    JOIN KAMOKU_VIEW V ON V.SCODE = S.SCODE AND V.KCODE = S.KCODE AND V.HCODE = S.HCODE AND V.BCODE = S.BCODE
    WHERE S.SCODE = :PSCODE AND S.KCODE = :PKCODE AND S.HCODE = ' ' AND (:B = ' ' OR S.BCODE = :B)
    GROUP BY S.MNUM ORDER BY S.MNUM INTO :M, :T DO
BEGIN
  IF (M NOT IN (4, 8, 12, 16)) THEN
  BEGIN
    V = T - RUN;
    RUN = RUN + V;
%(month_of_slot)s  END
END
/* Last year's balances are running too: each month's change, times the ratio, within the range. */
RUN = 0;
FOR SELECT MNUM, COALESCE(SUM(NUKIZAN + ZEIGAKU), 0) FROM KAMOKU_PZ
    WHERE SCODE = :PSCODE AND KCODE = :PKCODE AND HCODE = ' ' AND (:B = ' ' OR BCODE = :B)
      AND MNUM BETWEEN -15 AND -1
    GROUP BY MNUM ORDER BY MNUM INTO :M, :T DO
BEGIN
  IF (M IN (-12, -8, -4)) THEN
    RUN = T;
  ELSE
  BEGIN
    V = T - RUN;
    RUN = RUN + V;
    IF (M + 16 BETWEEN S1 AND S2) THEN
    BEGIN
      A = F_ROUND(V * PTAIHI);
%(prior)s    END
  END
END
EXECUTE PROCEDURE SP_MB_UPDATE_HASSEIYOSAN(:PSCODE, :PKCODE, :PBCODE, 1, %(args)s);""" % dict(
        reset=reset(months, 0), month_of_slot=ind(month_of_slot, 4), prior=ind(prior, 6),
        args=", ".join(":" + m for m in months)), 2)
    return procedure("SP_MB_UPDATE_JISSEKIYOSAN",
                     ["PSCODE " + CODE, "PKCODE " + CODE, "PBCODE " + CODE, "PTAIHI " + AMOUNT, "PMNUM1 INTEGER",
                      "PMNUM2 INTEGER"], [],
                     ["B " + CODE, "S1 INTEGER", "S2 INTEGER", "M INTEGER", "T " + AMOUNT, "V " + AMOUNT,
                      "A " + AMOUNT, "RUN " + AMOUNT] + amounts(months), body)


# ---------------------------------------------------------------- block C

def sisanhyo_bumon():
    """The trial balance as step 1.0.2 writes it, but the sub-account's opening balance takes the common
    department's share only for a data set started after the first month."""
    text = common.sisanhyo_bumon()
    for old, new in (
            ("SET TERM ^ ;\nRECREATE PROCEDURE", "RECREATE PROCEDURE"),
            ("^\nSET TERM ; ^\nCOMMIT;\n", "^\n"),
            ("/* The common department's share of the opening balance from the first start month on. */",
             "/* The common department's share of the opening balance of a data set started mid-year. */"),
            ("IF (ALLOC = 1 AND KAISINO BETWEEN 1 AND 12) THEN", "IF (ALLOC = 1 AND KAISINO BETWEEN 2 AND 12) THEN")):
        if text.count(old) != 1:
            raise SystemExit("the trial balance of step 1.0.2 changed: %r" % old)
        text = text.replace(old, new)
    return text


def sisanhyo_bumon_group():
    n16 = range(1, 17)
    kar = ["KAR%02d" % i for i in n16]
    kas = ["KAS%02d" % i for i in n16]
    outs = (["GROUPM1 " + CODE, "GROUPM2 " + CODE, "USERCODE " + CODE, "KCODE " + CODE, "KNAME " + NAME,
             "BSPL VARCHAR(1) CHARACTER SET ASCII", "HOJCNT INTEGER", "HCODE " + CODE, "HNAME " + NAME,
             "TAISHAKU INTEGER", "KAISIZAN " + AMOUNT] + amounts(kar + kas))
    group = "BCODE IN (SELECT G.BCODE FROM GROUPLIST G WHERE G.GCODE = :PGCODE)"
    with_tax = "IIF(:PTAX = 0, 1, 0)"
    put = "".join("IF (M = %d) THEN BEGIN KAR%02d = A1 + A2 * %s; KAS%02d = A3 + A4 * %s; END\n"
                  % (i, i, with_tax, i, with_tax) for i in n16)
    body = ind("""BUMON = 0;
SELECT COALESCE(BUMON, 0) FROM ACCDEF1 WHERE REC = 1 INTO :BUMON;
SELECT CODE FROM SYSKMKCODEINF('仮受消費税') INTO :KARIUKE;
SELECT CODE FROM SYSKMKCODEINF('仮払消費税') INTO :KARIBARAI;
FOR SELECT DISTINCT V.SCODE, V.GROUPM1, V.USERCODE FROM KAMOKU_VIEW V
    WHERE V.SCODE = :PSCODE AND V.%(group)s
    ORDER BY V.SCODE, V.GROUPM1, V.USERCODE INTO :S, :GROUPM1, :USERCODE DO
BEGIN
  SELECT FIRST 1 KCODE, GROUPM2, KNAME, BPFLG, DAC FROM KAMOKUMST WHERE USERCODE = :USERCODE
    INTO :KCODE, :GROUPM2, :KNAME, :BSPL, :TAISHAKU;
  K = KCODE;
  SELECT COUNT(DISTINCT HCODE) FROM KAMOKU_SZ WHERE SCODE = :S AND KCODE = :K AND %(group)s AND HCODE <> ' '
    INTO :HOJCNT;
  SELECT COALESCE(SUM(KAISIZAN), 0) FROM KAMOKU_SZ WHERE SCODE = :S AND KCODE = :K AND %(group)s INTO :KAISIZAN;
%(reset)s  FOR SELECT MNUM, COALESCE(SUM(KAR_NUK), 0), COALESCE(SUM(KAR_TAX), 0), COALESCE(SUM(KAS_NUK), 0),
      COALESCE(SUM(KAS_TAX), 0) FROM KAMOKU_MS WHERE SCODE = :S AND KCODE = :K AND %(group)s
      GROUP BY MNUM INTO :M, :A1, :A2, :A3, :A4 DO
  BEGIN
%(put)s  END
  /* Without tax, the tax accounts take each department's tax; no rate shares it out. */
  IF (BUMON = 2 AND PTAX = 1 AND (K = KARIUKE OR K = KARIBARAI)) THEN
  BEGIN
    KIND = IIF(K = KARIUKE, 1, 2);
    FOR SELECT G.BCODE FROM GROUPLIST G WHERE G.GCODE = :PGCODE ORDER BY G.BCODE INTO :B DO
      SELECT %(ramounts)s FROM SP_ZEIGAKU_ADD(:S, :B, :KIND, %(amount_args)s, %(zero_rates)s)
        INTO %(amount_vars)s;
  END
  HCODE = '';
  HNAME = '';
  SUSPEND;
  IF (HOJCNT > 0) THEN
  BEGIN
    HOJCNT = 0;
    PREVH = NULL;
    FOR SELECT HCODE, MNUM, COALESCE(SUM(KAR_NUK), 0), COALESCE(SUM(KAR_TAX), 0), COALESCE(SUM(KAS_NUK), 0),
        COALESCE(SUM(KAS_TAX), 0) FROM KAMOKU_MS WHERE SCODE = :S AND KCODE = :K AND %(group)s
        GROUP BY HCODE, MNUM ORDER BY HCODE, MNUM INTO :H, :M, :A1, :A2, :A3, :A4 DO
    BEGIN
      IF (PREVH IS NULL OR PREVH <> H) THEN
      BEGIN
%(reset8)s        PREVH = H;
      END
%(put6)s      IF (M = 16) THEN
      BEGIN
        HCODE = H;
        HNAME = NULL;
        SELECT HNAME FROM HOJOMST WHERE KCODE = :K AND HCODE = :H INTO :HNAME;
        SELECT COALESCE(SUM(KAISIZAN), 0) FROM KAMOKU_SZ WHERE SCODE = :S AND KCODE = :K AND HCODE = :H AND %(group)s
          INTO :KAISIZAN;
        TOTAL = KAISIZAN + %(total)s;
        IF (H <> ' ') THEN SUSPEND;
        ELSE IF (TOTAL <> 0) THEN
        BEGIN
          HNAME = KNAME;
          SUSPEND;
        END
      END
    END
  END
END""" % dict(group=group, reset=reset(kar + kas, 2), reset8=reset(kar + kas, 8), put=ind(put, 4), put6=ind(put, 6),
              ramounts=", ".join("R" + c for c in kar + kas), amount_args=", ".join(":" + c for c in kar + kas),
              zero_rates=", ".join("0" for _ in n16), amount_vars=", ".join(":" + c for c in kar + kas),
              total=" + ".join(kar + kas)), 2)
    local = ["S " + CODE, "K " + CODE, "H " + CODE, "B " + CODE, "PREVH " + CODE, "KARIUKE " + CODE,
             "KARIBARAI " + CODE, "BUMON INTEGER", "M INTEGER", "KIND INTEGER", "A1 " + AMOUNT, "A2 " + AMOUNT,
             "A3 " + AMOUNT, "A4 " + AMOUNT, "TOTAL " + AMOUNT]
    return procedure("SP_SISANHYO_BUMON_GROUP", ["PTAX INTEGER", "PSCODE " + CODE, "PGCODE " + CODE], outs, local,
                     body)


def yosan_read():
    cols = ["YOSAN%02d" % n for n in range(1, 13)]
    outs = (["KGROUP " + CODE, "USERCODE " + CODE, "KCODE " + CODE, "KNAME " + NAME, "HCODE " + CODE,
             "HNAME " + NAME, "TAISHAKU INTEGER"] + amounts(cols))
    body = ind("""FOR SELECT V.GROUPM1, V.USERCODE, V.KCODE, V.KNAME, V.HCODE, V.HNAME, V.DAC FROM KAMOKU_VIEW V
    WHERE V.SCODE = :PSCODE AND V.BCODE = :PBCODE AND V.BPFLG = 'P' AND V.GROUPM1 <> '9900'
    ORDER BY V.GROUPM1, V.USERCODE, V.HCODE
    INTO :KGROUP, :USERCODE, :KCODE, :KNAME, :HCODE, :HNAME, :TAISHAKU DO
BEGIN
%(reset)s  FOR SELECT MNUM, COALESCE(SUM(BYOSAN), 0) FROM KAMOKU_MS
      WHERE KCODE = :KCODE AND HCODE = :HCODE AND (:PSCODE = ' ' OR SCODE = :PSCODE)
        AND (:PBCODE = ' ' OR BCODE = :PBCODE)
      GROUP BY MNUM INTO :M, :V DO
  BEGIN
%(put)s  END
  SUSPEND;
END""" % dict(reset=reset(cols, 2), put=put_month(cols, "    ")), 2)
    return procedure("SP_YOSAN_READ", ["PSCODE " + CODE, "PBCODE " + CODE], outs, ["M INTEGER", "V " + AMOUNT], body)


def zenkuri():
    body = ind("""DATATYPE = 0;
BUMON = 0;
SELECT COALESCE(DATATYPE, 0), COALESCE(BUMON, 0) FROM ACCDEF1 WHERE REC = 1 INTO :DATATYPE, :BUMON;
/* Retained earnings are a corporation's; an individual's capital is carried forward elsewhere. */
IF (DATATYPE <> 1) THEN EXIT;
KURI = '';
SELECT CODE FROM SYSKMKCODEINF('繰越利益剰余金') INTO :KURI;
BUMEX = 0;
SELECT COALESCE(BUMEX, 0) FROM SISETUMST WHERE SCODE = :SCODE INTO :BUMEX;
FOR SELECT B.BCODE FROM BUMONMST B WHERE :BUMON = 2 AND :BUMEX = 1
    UNION ALL SELECT CAST(' ' AS VARCHAR(6) CHARACTER SET ASCII) FROM RDB$DATABASE WHERE NOT (:BUMON = 2 AND :BUMEX = 1)
    ORDER BY 1 INTO :BCODE DO
BEGIN
  KARI = 0;
  KASI = 0;
  SELECT COALESCE(SUM(IIF(V.DAC IN (1, 4), V.KAISIZAN, 0)), 0), COALESCE(SUM(IIF(V.DAC IN (2, 3), V.KAISIZAN, 0)), 0)
    FROM KAMOKU_VIEW V
    WHERE V.SCODE = :SCODE AND V.BCODE = :BCODE AND V.BPFLG = 'B' AND V.KCODE IS DISTINCT FROM :KURI
    INTO :KARI, :KASI;
  KAISIZAN = KARI - KASI;
  UPDATE KAMOKU_SZ Z SET Z.KAISIZAN = :KAISIZAN
    WHERE Z.SCODE = :SCODE AND Z.KCODE = :KURI AND Z.HCODE = ' ' AND Z.BCODE = :BCODE;
  SUSPEND;
END""", 2)
    return procedure("SP_ZENKURI", ["SCODE " + CODE, "KAMOKUCODE " + CODE], ["BCODE " + CODE, "KAISIZAN " + AMOUNT],
                     ["DATATYPE INTEGER", "BUMON INTEGER", "BUMEX INTEGER", "KURI " + CODE, "KARI " + AMOUNT,
                      "KASI " + AMOUNT], body)


ASSET_JOURNAL_CALLER = """ALTER PROCEDURE SP_KS_INSSETSWK_CALL_SISETU (
  PSCODE VARCHAR(6) CHARACTER SET ASCII)
AS
DECLARE VARIABLE V_KCODE VARCHAR(6) CHARACTER SET ASCII;
DECLARE VARIABLE V_GROUPM0 INTEGER;
BEGIN
  /* The group is a code: one that is no number names no class. */
  FOR SELECT KCODE, GROUPM0 FROM KAMOKUMST
      WHERE CASE WHEN GROUPM0 SIMILAR TO '[0-9]{1,9}' THEN CAST(GROUPM0 AS INTEGER) END BETWEEN 1400 AND 1800
      INTO :V_KCODE, :V_GROUPM0
  DO
    EXECUTE PROCEDURE SP_KS_INSSETSWK(:PSCODE, :V_GROUPM0, :V_KCODE);
END
 ^
"""


def block(procedures, tail=""):
    return "SET TERM ^ ;\n" + "".join(procedures) + tail + "SET TERM ; ^\n"


def main(argv=None):
    parser = argparse.ArgumentParser(description="the balance and budget procedures of data-set step 0.2.2")
    parser.add_argument("--check", action="store_true", help="compare with the committed files instead of writing them")
    args = parser.parse_args(argv)
    out = Output("gen_dataset_022_procedures.py")
    out.add(OUT + "04_balance_lists.sql", block([bumonkaisizan_count(), bumonkaisizan_list(), kaisizan_list(),
                                                 kaisizan_count(), kanendozan_yomikomi(),
                                                 kanendo_bumon_groupzandaka()]))
    out.add(OUT + "04_budgets.sql", block([kanendo_bumon_zandaka(), kanendo_zandaka(), mb_select_kanendozan(),
                                           mb_select_month("SP_MB_SELECT_YOSAN", "BYOSAN", "T_YOSAN"),
                                           mb_select_month("SP_MB_SELECT_YOSOKU", "BYOSOKU", "T_YOSOKU"),
                                           mb_update_jissekiyosan()]))
    out.add(OUT + "05_asset_journal_caller.sql",
            block([sisanhyo_bumon(), sisanhyo_bumon_group(), yosan_read(), zenkuri()], ASSET_JOURNAL_CALLER)
            + "COMMIT;\n")
    return out.finish(args.check)


if __name__ == "__main__":
    sys.exit(main())
