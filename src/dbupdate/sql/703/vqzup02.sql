-- Written by tools/gen_dataset_file_steps.py; do not edit: change the generator, run it again and commit what it writes.
/* 7.0.3 医療法人データの決算書レイアウトを変更 */
/* ACCTOTALNAME: the medical corporation's business split of the totals lines, which its closing-statement layout prints */
ALTER TABLE ACCTOTALNAME ADD MB_JIGYOU INTEGER DEFAULT 0;
COMMIT;
UPDATE ACCTOTALNAME SET MB_JIGYOU=0 WHERE MB_JIGYOU IS NULL;
COMMIT;
