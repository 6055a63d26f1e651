"""Writes the generated statement files of the data-set update steps 0.3.1 to 2.0.4 into
src/dbupdate/embedded/dataset: the prior-year balance procedures, whose 63 output columns are filled
month by month, the statements of steps 2.0.0 and 2.0.4, and the account presets of the comparison
analysis by data kind. The build reads only the written files.

    tools/gen_dataset_step_sql.py            writes the files
    tools/gen_dataset_step_sql.py --check    exit 1 when a committed file differs from what it would write
"""
import argparse
import sys

from zr import account_presets, dataset_step_200
from zr.generated import Output
from zr.step_procedures import (kanendo_bumon_groupzandaka, kanendo_bumon_zandaka, kanendo_groupzandaka,
                                kanendo_zandaka, sisanhyo_bumon)

FOLDER = "src/dbupdate/embedded/dataset/"


def output():
    out = Output("gen_dataset_step_sql.py")

    def write(version, name, text):
        out.add(FOLDER + version + "/" + name, text)

    write("0.3.1", "02_kanendo_bumon_groupzandaka.sql", kanendo_bumon_groupzandaka())
    write("1.0.1", "02_kanendo_zandaka.sql",
          "SET TERM ^ ;\n" + "\n".join(body.split("SET TERM ^ ;\n", 1)[1].rsplit("SET TERM ; ^\n", 1)[0]
                                       for body in (kanendo_zandaka(), kanendo_bumon_zandaka(),
                                                    kanendo_groupzandaka())) + "SET TERM ; ^\n")
    write("1.0.2", "04_sisanhyo_bumon.sql", sisanhyo_bumon())
    for name, text in dataset_step_200.step_200_files().items():
        write("2.0.0", name, text)
    for name, text in dataset_step_200.step_204_files().items():
        write("2.0.4", name, text)
    for kind, name in (("corporation", "05_presets_corporation.sql"), ("general", "05_presets_general.sql"),
                       ("realestate", "05_presets_realestate.sql")):
        write("0.3.3", name, account_presets.block(kind))
    return out


def main(argv=None):
    parser = argparse.ArgumentParser(description="the generated statement files of data-set steps 0.3.1 to 2.0.4")
    parser.add_argument("--check", action="store_true", help="compare with the committed files instead of writing them")
    args = parser.parse_args(argv)
    return output().finish(args.check)


if __name__ == "__main__":
    sys.exit(main())
