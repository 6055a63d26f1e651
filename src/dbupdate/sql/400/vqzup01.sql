/* 4.0.0 １２のデータ形式に変換: the business-kind column of the cash-flow statement lines, which
   the step's new medical rows name. */
ALTER TABLE CASHFMST ADD CM_JIGYOU INTEGER DEFAULT 0;
COMMIT;
UPDATE CASHFMST SET CM_JIGYOU=0 WHERE CM_JIGYOU IS NULL;
COMMIT;
