"""The project's Python tools as one package. The scripts in tools/ are their entry points by path.

Shared pieces, imported by the others and importing none of them but these:
  engine      where the schema scripts and the engine root are, the engine's environment, isql-fb runs
  sqlscript   statements of a script split as isql splits them
  generated   the first line of a generated file, writing the files, and --check

Generators of committed files (each with --check): acctotalname_rows, asset_journal_seed, cashflow_rows,
gen_dataset_step_sql (with step_procedures, dataset_step_200, account_presets), gen_dataset_022_procedures,
gen_dataset_file_steps, reference_rows. The data-root builder is data_root, the metadata comparison
dbschema; check_generated runs every check that needs no database and the import-order check;
glossary_stems counts the romanised stems of the code's names against docs/glossary.md.
"""
