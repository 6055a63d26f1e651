-- Written by tools/gen_dataset_step_sql.py; do not edit: change the generator, run it again and commit what it writes.
UPDATE KS_SETSWK_INIT SET GSKEIJYO=0 WHERE ACCGROUP=2;
UPDATE KS_SETSWK_INIT SET SYOKYAKU1_KCODE='6202' WHERE ACCGROUP=2 AND SYOKYAKU1_KCODE='6204' AND EXISTS (SELECT 1 FROM KAMOKUMST WHERE KCODE='6202');
Commit;
