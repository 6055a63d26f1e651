#!/usr/bin/env python3
"""Writes the generated statement files of the data-set update steps 0.3.1 to 1.0.2 into
src/dbupdate/embedded/dataset: the prior-year balance procedures, whose 63 output columns are filled
month by month, and the account presets of the comparison analysis by data kind. Run it again after a
change here and commit what it writes; the build reads only the written files."""
import os
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
OUT = os.path.join(ROOT, "src", "dbupdate", "embedded", "dataset")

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


def write(version, name, text):
    folder = os.path.join(OUT, version)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "w", encoding="utf-8", newline="\n") as f:
        f.write(text)


def main():
    write("0.3.1", "02_kanendo_bumon_groupzandaka.sql", kanendo_bumon_groupzandaka())
    write("1.0.1", "02_kanendo_zandaka.sql",
          "SET TERM ^ ;\n" + "\n".join(body.split("SET TERM ^ ;\n", 1)[1].rsplit("SET TERM ; ^\n", 1)[0]
                                       for body in (kanendo_zandaka(), kanendo_bumon_zandaka(),
                                                    kanendo_groupzandaka())) + "SET TERM ; ^\n")
    import account_presets
    for kind, folder_name in (("corporation", "05_presets_corporation.sql"), ("general", "05_presets_general.sql"),
                              ("realestate", "05_presets_realestate.sql")):
        write("0.3.3", folder_name, account_presets.block(kind))
    return 0


if __name__ == "__main__":
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    sys.exit(main())
