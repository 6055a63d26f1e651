"""The prior-year balance and trial-balance procedures that the data-set update steps 0.2.2 to 2.0.4
take, whose 63 output columns are filled month by month, and the column lists and statement pieces
they share (gen_dataset_step_sql and gen_dataset_022_procedures write the files)."""

CODE = "VARCHAR(6) CHARACTER SET ASCII"
AMOUNT = "NUMERIC(16, 4)"


def zan_column(mnum):
    return "ZANM%02d" % -mnum if mnum <= 0 else "ZANP%02d" % mnum


ZAN = [zan_column(m) for m in range(-32, 16)]
YOSAN = ["YOSAN%02d" % s for s in range(1, 16)]


def outputs():
    cols = ["USERCODE " + CODE, "KCODE " + CODE, "HCODE " + CODE]
    cols += ["%s %s" % (c, AMOUNT) for c in ZAN + YOSAN]
    return "RETURNS (\n  " + ",\n  ".join(cols) + ")\n"


def reset(cols, indent):
    return "".join("%s%s = 0;\n" % (indent, c) for c in cols)


def put_zan(indent, mnum="M", value="V"):
    return "".join("%sIF (%s = %d) THEN %s = %s;\n" % (indent, mnum, m, zan_column(m), value)
                   for m in range(-32, 16))


def put_yosan(indent, slot="M", value="V"):
    return "".join("%sIF (%s = %d) THEN YOSAN%02d = %s;\n" % (indent, slot, s, s, value) for s in range(1, 16))


def proc(verb, name, inputs, declares, body):
    decl = "".join("DECLARE VARIABLE %s;\n" % d for d in declares)
    return ("SET TERM ^ ;\n%s PROCEDURE %s (\n  %s)\n%sAS\n%sBEGIN\n%sEND\n^\nSET TERM ; ^\n"
            % (verb, name, ",\n  ".join(inputs), outputs(), decl, body))


# Balances and budgets of a branch summed over the departments of a department group.
def kanendo_bumon_groupzandaka():
    in_group = "BCODE IN (SELECT G.BCODE FROM GROUPLIST G WHERE G.GCODE = :PGCODE)"
    body = (
        "  FOR SELECT DISTINCT V.KCODE, V.USERCODE FROM KAMOKU_VIEW V\n"
        "      WHERE V.SCODE = :PSCODE AND V.%s\n"
        "      ORDER BY V.KCODE INTO :KCODE, :USERCODE DO\n"
        "  BEGIN\n"
        "    FOR SELECT DISTINCT HCODE FROM KAMOKU_SZ WHERE SCODE = :PSCODE AND KCODE = :KCODE AND %s\n"
        "        ORDER BY HCODE INTO :HCODE DO\n"
        "    BEGIN\n%s%s"
        "      FOR SELECT MNUM, SUM(BYOSAN) FROM KAMOKU_MS\n"
        "          WHERE SCODE = :PSCODE AND KCODE = :KCODE AND HCODE = :HCODE AND %s AND MNUM < 16\n"
        "          GROUP BY MNUM INTO :M, :V DO\n"
        "      BEGIN\n%s      END\n"
        "      FOR SELECT MNUM, SUM(NUKIZAN) FROM KAMOKU_PZ\n"
        "          WHERE SCODE = :PSCODE AND KCODE = :KCODE AND HCODE = :HCODE AND %s AND MNUM < 16\n"
        "          GROUP BY MNUM INTO :M, :V DO\n"
        "      BEGIN\n%s      END\n"
        "      SUSPEND;\n"
        "    END\n"
        "  END\n"
    ) % (in_group, in_group, reset(YOSAN, "      "), reset(ZAN, "      "), in_group, put_yosan("        "),
         in_group, put_zan("        "))
    return proc("ALTER", "SP_KANENDO_BUMON_GROUPZANDAKA", ["PSCODE " + CODE, "PGCODE " + CODE],
                ["M INTEGER", "V " + AMOUNT], body)


# Balances and budgets of a branch, or of every branch when the branch is empty.
def kanendo_zandaka():
    branch = "(:PSCODE = '' OR SCODE = :PSCODE)"
    body = (
        "  FOR SELECT DISTINCT V.USERCODE, V.KCODE FROM KAMOKU_VIEW V\n"
        "      WHERE (:PSCODE = '' OR V.SCODE = :PSCODE)\n"
        "      ORDER BY V.KCODE INTO :USERCODE, :KCODE DO\n"
        "  BEGIN\n"
        "    FOR SELECT DISTINCT HCODE FROM KAMOKU_SZ WHERE %s AND KCODE = :KCODE\n"
        "        ORDER BY HCODE INTO :HCODE DO\n"
        "    BEGIN\n%s%s"
        "      FOR SELECT MNUM, SUM(BYOSAN) FROM KAMOKU_MS\n"
        "          WHERE %s AND KCODE = :KCODE AND HCODE = :HCODE AND MNUM < 16\n"
        "          GROUP BY MNUM INTO :M, :V DO\n"
        "      BEGIN\n%s      END\n"
        "      FOR SELECT MNUM, SUM(NUKIZAN) FROM KAMOKU_PZ\n"
        "          WHERE %s AND KCODE = :KCODE AND HCODE = :HCODE AND MNUM < 16\n"
        "          GROUP BY MNUM INTO :M, :V DO\n"
        "      BEGIN\n%s      END\n"
        "      SUSPEND;\n"
        "    END\n"
        "  END\n"
    ) % (branch, reset(YOSAN, "      "), reset(ZAN, "      "), branch, put_yosan("        "), branch,
         put_zan("        "))
    return proc("ALTER", "SP_KANENDO_ZANDAKA", ["PSCODE " + CODE], ["M INTEGER", "V " + AMOUNT], body)


# Balances and budgets of one department of a branch; with PHIBUN 1 the common department "00" is
# shared out by its allocation rates (percent).
def kanendo_bumon_zandaka():
    rates = ["R%02d" % s for s in range(1, 17)]
    read_rates = ("      SELECT %s FROM KAMOKU_SZ\n"
                  "        WHERE SCODE = :PSCODE AND KCODE = :KCODE AND HCODE = ' ' AND BCODE = :PBCODE\n"
                  "        INTO %s;\n") % (", ".join("HAIBUN%02d" % s for s in range(1, 17)),
                                           ", ".join(":" + r for r in rates))
    rate_of = "".join("      IF (M = %d) THEN R = R%02d;\n" % (s, s) for s in range(1, 17))
    body = (
        "%s"
        "  FOR SELECT DISTINCT V.USERCODE, V.KCODE FROM KAMOKU_VIEW V\n"
        "      WHERE V.SCODE = :PSCODE AND V.BCODE = :PBCODE\n"
        "      ORDER BY V.KCODE INTO :USERCODE, :KCODE DO\n"
        "  BEGIN\n"
        "    IF (PHIBUN = 1) THEN\n"
        "    BEGIN\n%s%s"
        "    END\n"
        "    FOR SELECT HCODE FROM KAMOKU_SZ WHERE SCODE = :PSCODE AND KCODE = :KCODE AND BCODE = :PBCODE\n"
        "        ORDER BY HCODE INTO :HCODE DO\n"
        "    BEGIN\n%s%s"
        "      FOR SELECT MNUM, COALESCE(BYOSAN, 0) FROM KAMOKU_MS\n"
        "          WHERE SCODE = :PSCODE AND KCODE = :KCODE AND HCODE = :HCODE AND BCODE = :PBCODE AND MNUM < 16\n"
        "          INTO :M, :V DO\n"
        "      BEGIN\n"
        "        IF (PHIBUN = 1) THEN\n"
        "        BEGIN\n"
        "          R = 0;\n%s"
        "          IF (PBCODE = '00') THEN\n"
        "            V = FLOOR(0.5 + V * R * 0.01);\n"
        "          ELSE\n"
        "          BEGIN\n"
        "            C = 0;\n"
        "            SELECT COALESCE(SUM(BYOSAN), 0) FROM KAMOKU_MS\n"
        "              WHERE SCODE = :PSCODE AND KCODE = :KCODE AND BCODE = '00' AND MNUM = :M INTO :C;\n"
        "            V = V + FLOOR(0.5 + C * R * 0.01);\n"
        "          END\n"
        "        END\n%s"
        "      END\n"
        "      FOR SELECT MNUM, COALESCE(NUKIZAN, 0), COALESCE(HAIBUN, 0) FROM KAMOKU_PZ\n"
        "          WHERE SCODE = :PSCODE AND KCODE = :KCODE AND HCODE = :HCODE AND BCODE = :PBCODE AND MNUM < 16\n"
        "          INTO :M, :V, :R DO\n"
        "      BEGIN\n"
        "        IF (PHIBUN = 1) THEN\n"
        "        BEGIN\n"
        "          IF (PBCODE = '00') THEN\n"
        "            V = FLOOR(0.5 + V * R * 0.01);\n"
        "          ELSE\n"
        "          BEGIN\n"
        "            C = 0;\n"
        "            SELECT COALESCE(NUKIZAN, 0) FROM KAMOKU_PZ\n"
        "              WHERE SCODE = :PSCODE AND KCODE = :KCODE AND HCODE = :HCODE AND BCODE = '00' AND MNUM = :M\n"
        "              INTO :C;\n"
        "            V = V + FLOOR(0.5 + C * R * 0.01);\n"
        "          END\n"
        "        END\n%s"
        "      END\n"
        "      SUSPEND;\n"
        "    END\n"
        "  END\n"
    ) % ("", reset(rates, "      "), read_rates, reset(YOSAN, "      "), reset(ZAN, "      "),
         rate_of.replace("      IF", "          IF"), put_yosan("        "), put_zan("        "))
    return proc("ALTER", "SP_KANENDO_BUMON_ZANDAKA", ["PSCODE " + CODE, "PBCODE " + CODE, "PHIBUN INTEGER"],
                ["M INTEGER", "V " + AMOUNT, "C " + AMOUNT, "R " + AMOUNT] + ["%s %s" % (r, AMOUNT) for r in rates],
                body)


# Balances of a branch group summed over its branches, one row per account and sub-account.
def kanendo_groupzandaka():
    branches = "SCODE IN (SELECT L.SCODE FROM SISETUGROUPLIST L WHERE L.GCODE = :PGCODE)"
    body = (
        "  K = NULL;\n"
        "  FOR SELECT P.KCODE, P.HCODE, P.MNUM, SUM(P.NUKIZAN) FROM KAMOKU_PZ P\n"
        "      WHERE P.%s AND P.MNUM < 16\n"
        "        AND EXISTS (SELECT 1 FROM KAMOKU_SZ Z WHERE Z.KCODE = P.KCODE AND Z.%s)\n"
        "      GROUP BY P.KCODE, P.HCODE, P.MNUM ORDER BY P.KCODE, P.HCODE, P.MNUM\n"
        "      INTO :KCODE, :HCODE, :M, :V DO\n"
        "  BEGIN\n"
        "    IF (K IS NULL OR K <> KCODE OR H <> HCODE) THEN\n"
        "    BEGIN\n%s"
        "      K = KCODE;\n"
        "      H = HCODE;\n"
        "    END\n%s"
        "    IF (M = 15) THEN\n"
        "    BEGIN\n%s"
        "      FOR SELECT MNUM, SUM(BYOSAN) FROM KAMOKU_MS\n"
        "          WHERE %s AND KCODE = :KCODE AND HCODE = :HCODE AND MNUM < 16\n"
        "          GROUP BY MNUM INTO :M, :V DO\n"
        "      BEGIN\n%s      END\n"
        "      USERCODE = NULL;\n"
        "      SELECT USERCODE FROM KAMOKUMST WHERE KCODE = :KCODE INTO :USERCODE;\n"
        "      SUSPEND;\n"
        "    END\n"
        "  END\n"
    ) % (branches, branches.replace("SCODE IN", "SCODE IN"), reset(ZAN, "      "), put_zan("    "),
         reset(YOSAN, "      "), branches, put_yosan("        "))
    return proc("ALTER", "SP_KANENDO_GROUPZANDAKA", ["PGCODE " + CODE],
                ["M INTEGER", "V " + AMOUNT, "K " + CODE, "H " + CODE], body)


# The department trial balance of one branch and department, the common department "00" shared out by
# its allocation rates (percent) with PHIBUN 1; amounts with tax for PTAX 0.
def sisanhyo_bumon():
    n16 = range(1, 17)
    kar = ["KAR%02d" % i for i in n16]
    kas = ["KAS%02d" % i for i in n16]
    rates = ["R%02d" % i for i in n16]
    outs = (["GROUPM1 " + CODE, "GROUPM2 " + CODE, "USERCODE " + CODE, "KCODE " + CODE,
             "KNAME VARCHAR(28) CHARACTER SET SJIS_0208", "BSPL VARCHAR(1) CHARACTER SET ASCII", "HOJCNT INTEGER",
             "HCODE " + CODE, "HNAME VARCHAR(28) CHARACTER SET SJIS_0208", "TAISHAKU INTEGER", "KAISIZAN " + AMOUNT]
            + ["%s %s" % (c, AMOUNT) for c in kar + kas])
    declares = (["S " + CODE, "K " + CODE, "H " + CODE, "PREVH " + CODE, "KARIUKE " + CODE, "KARIBARAI " + CODE,
                 "KAISINO INTEGER", "BUMON INTEGER", "ALLOC INTEGER", "STARTSLOT INTEGER", "M INTEGER",
                 "KIND INTEGER", "N INTEGER", "ZAN " + AMOUNT, "C " + AMOUNT, "R " + AMOUNT, "RSTART " + AMOUNT,
                 "A1 " + AMOUNT, "A2 " + AMOUNT, "A3 " + AMOUNT, "A4 " + AMOUNT, "CA " + AMOUNT, "CS " + AMOUNT,
                 "TOTAL " + AMOUNT] + ["%s %s" % (r, AMOUNT) for r in rates])
    rate_of_m = "".join("IF (M = %d) THEN R = R%02d; " % (i, i) for i in n16)
    put = "".join("IF (M = %d) THEN BEGIN KAR%02d = CA; KAS%02d = CS; END\n" % (i, i, i) for i in n16)
    with_tax = "IIF(:PTAX = 0, 1, 0)"

    def ind(text, n):
        return "".join(" " * n + line + "\n" for line in text.splitlines())

    body = ind("""KAISINO = 0;
BUMON = 0;
SELECT COALESCE(KAISINO, 0), COALESCE(BUMON, 0) FROM ACCDEF1 WHERE REC = 1 INTO :KAISINO, :BUMON;
SELECT CODE FROM SYSKMKCODEINF('仮受消費税') INTO :KARIUKE;
SELECT CODE FROM SYSKMKCODEINF('仮払消費税') INTO :KARIBARAI;
ALLOC = IIF(PHIBUN = 1, 1, 0);
STARTSLOT = CASE KAISINO WHEN 1 THEN 1 WHEN 2 THEN 2 WHEN 3 THEN 3 WHEN 4 THEN 5 WHEN 5 THEN 6 WHEN 6 THEN 7
  WHEN 7 THEN 9 WHEN 8 THEN 10 WHEN 9 THEN 11 WHEN 10 THEN 13 WHEN 11 THEN 14 WHEN 12 THEN 15 ELSE 1 END;
FOR SELECT DISTINCT V.SCODE, V.GROUPM1, V.USERCODE FROM KAMOKU_VIEW V
    WHERE V.SCODE = :PSCODE AND V.BCODE = :PBCODE
    ORDER BY V.SCODE, V.GROUPM1, V.USERCODE INTO :S, :GROUPM1, :USERCODE DO
BEGIN
  SELECT FIRST 1 KCODE, GROUPM2, KNAME, BPFLG, DAC FROM KAMOKUMST WHERE USERCODE = :USERCODE
    INTO :KCODE, :GROUPM2, :KNAME, :BSPL, :TAISHAKU;
  K = KCODE;
  SELECT COUNT(*) FROM KAMOKU_SZ WHERE SCODE = :S AND KCODE = :K AND BCODE = :PBCODE AND HCODE <> ' '
    INTO :HOJCNT;
%(reset_rates)s  SELECT %(haibun)s FROM KAMOKU_SZ WHERE SCODE = :S AND KCODE = :K AND HCODE = ' ' AND BCODE = :PBCODE
    INTO %(rate_vars)s;
  M = STARTSLOT;
  R = 0;
  %(rate_of_m)s
  RSTART = R;
  SELECT COALESCE(SUM(KAISIZAN), 0) FROM KAMOKU_SZ WHERE SCODE = :S AND KCODE = :K AND BCODE = :PBCODE INTO :ZAN;
  SELECT COALESCE(SUM(KAISIZAN), 0) FROM KAMOKU_SZ WHERE SCODE = :S AND KCODE = :K AND BCODE = '00' INTO :C;
  IF (KAISINO > 1) THEN
  BEGIN
    IF (ALLOC = 1 AND PBCODE = '00') THEN
    BEGIN
      C = ZAN;
      ZAN = 0;
    END
    IF (ALLOC = 1) THEN KAISIZAN = ZAN + FLOOR(0.5 + C * RSTART * 0.01);
    ELSE KAISIZAN = ZAN;
  END
  ELSE IF (ALLOC = 1 AND BUMON = 2) THEN
  BEGIN
    IF (PBCODE = '00') THEN KAISIZAN = FLOOR(0.5 + ZAN * R01 * 0.01);
    ELSE KAISIZAN = ZAN + FLOOR(0.5 + C * R01 * 0.01);
  END
  ELSE
    KAISIZAN = ZAN;
%(reset_amounts)s  FOR SELECT MNUM, COALESCE(SUM(KAR_NUK), 0), COALESCE(SUM(KAR_TAX), 0), COALESCE(SUM(KAS_NUK), 0),
      COALESCE(SUM(KAS_TAX), 0) FROM KAMOKU_MS WHERE SCODE = :S AND KCODE = :K AND BCODE = :PBCODE
      GROUP BY MNUM INTO :M, :A1, :A2, :A3, :A4 DO
  BEGIN
    CA = A1 + A2 * %(with_tax)s;
    CS = A3 + A4 * %(with_tax)s;
    IF (ALLOC = 1) THEN
    BEGIN
      R = 0;
      %(rate_of_m)s
      IF (PBCODE = '00') THEN
      BEGIN
        CA = FLOOR(0.5 + CA * R * 0.01);
        CS = FLOOR(0.5 + CS * R * 0.01);
      END
      ELSE
      BEGIN
        A1 = 0; A2 = 0; A3 = 0; A4 = 0;
        SELECT COALESCE(SUM(KAR_NUK), 0), COALESCE(SUM(KAR_TAX), 0), COALESCE(SUM(KAS_NUK), 0),
            COALESCE(SUM(KAS_TAX), 0) FROM KAMOKU_MS WHERE SCODE = :S AND KCODE = :K AND BCODE = '00' AND MNUM = :M
          INTO :A1, :A2, :A3, :A4;
        CA = CA + FLOOR(0.5 + (A1 + A2 * %(with_tax)s) * R * 0.01);
        CS = CS + FLOOR(0.5 + (A3 + A4 * %(with_tax)s) * R * 0.01);
      END
    END
%(put)s  END
  IF (ALLOC = 1 AND PTAX = 1 AND (K = KARIUKE OR K = KARIBARAI)) THEN
  BEGIN
    KIND = IIF(K = KARIUKE, 1, 2);
    SELECT %(amounts)s FROM SP_ZEIGAKU_ADD(:S, :PBCODE, :KIND, %(amount_args)s, %(rate_args)s)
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
        COALESCE(SUM(KAS_TAX), 0) FROM KAMOKU_MS WHERE SCODE = :S AND KCODE = :K AND BCODE = :PBCODE
        GROUP BY HCODE, MNUM ORDER BY HCODE, MNUM INTO :H, :M, :A1, :A2, :A3, :A4 DO
    BEGIN
      IF (PREVH IS NULL OR PREVH <> H) THEN
      BEGIN
%(reset_amounts8)s        PREVH = H;
      END
      CA = A1 + A2 * %(with_tax)s;
      CS = A3 + A4 * %(with_tax)s;
      IF (ALLOC = 1) THEN
      BEGIN
        R = 0;
        %(rate_of_m)s
        IF (PBCODE = '00') THEN
        BEGIN
          CA = FLOOR(0.5 + CA * R * 0.01);
          CS = FLOOR(0.5 + CS * R * 0.01);
        END
        ELSE
        BEGIN
          A1 = 0; A2 = 0; A3 = 0; A4 = 0;
          SELECT COALESCE(SUM(KAR_NUK), 0), COALESCE(SUM(KAR_TAX), 0), COALESCE(SUM(KAS_NUK), 0),
              COALESCE(SUM(KAS_TAX), 0) FROM KAMOKU_MS
            WHERE SCODE = :S AND KCODE = :K AND HCODE = :H AND BCODE = '00' AND MNUM = :M
            INTO :A1, :A2, :A3, :A4;
          CA = CA + FLOOR(0.5 + (A1 + A2 * %(with_tax)s) * R * 0.01);
          CS = CS + FLOOR(0.5 + (A3 + A4 * %(with_tax)s) * R * 0.01);
        END
      END
%(put6)s      IF (M = 16) THEN
      BEGIN
        HCODE = H;
        HNAME = NULL;
        SELECT HNAME FROM HOJOMST WHERE KCODE = :K AND HCODE = :H INTO :HNAME;
        SELECT COALESCE(SUM(KAISIZAN), 0) FROM KAMOKU_SZ
          WHERE SCODE = :S AND KCODE = :K AND HCODE = :H AND BCODE = :PBCODE INTO :KAISIZAN;
        /* The common department's share of the opening balance from the first start month on. */
        IF (ALLOC = 1 AND KAISINO BETWEEN 1 AND 12) THEN
        BEGIN
          IF (PBCODE = '00') THEN
            KAISIZAN = FLOOR(0.5 + KAISIZAN * RSTART * 0.01);
          ELSE
          BEGIN
            SELECT COALESCE(SUM(KAISIZAN), 0) FROM KAMOKU_SZ
              WHERE SCODE = :S AND KCODE = :K AND HCODE = :H AND BCODE = '00' INTO :C;
            KAISIZAN = KAISIZAN + FLOOR(0.5 + C * RSTART * 0.01);
          END
        END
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
END""" % dict(
        reset_rates=reset(rates, "  "),
        haibun=", ".join("COALESCE(HAIBUN%02d, 0)" % i for i in n16),
        rate_vars=", ".join(":" + r for r in rates),
        rate_of_m=rate_of_m,
        reset_amounts=reset(kar + kas, "  "),
        reset_amounts8=reset(kar + kas, "        "),
        with_tax=with_tax,
        put=ind(put, 4),
        put6=ind(put, 6),
        amounts=", ".join("R" + c for c in kar + kas),
        amount_args=", ".join(":" + c for c in kar + kas),
        rate_args=", ".join(":" + r for r in rates),
        amount_vars=", ".join(":" + c for c in kar + kas),
        total=" + ".join(kar + kas)), 2)
    decl = "".join("DECLARE VARIABLE %s;\n" % d for d in declares)
    return ("SET TERM ^ ;\nRECREATE PROCEDURE SP_SISANHYO_BUMON (\n  PTAX INTEGER,\n  PHIBUN INTEGER,\n  PSCODE %s,\n"
            "  PBCODE %s)\nRETURNS (\n  %s)\nAS\n%sBEGIN\n%sEND\n^\nSET TERM ; ^\nCOMMIT;\n"
            % (CODE, CODE, ",\n  ".join(outs), decl, body))
