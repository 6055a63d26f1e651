/* 8.0.0: which operators may see and manage the individual numbers. */
ALTER TABLE OPERATOR ADD MYNUMBER_ADM INTEGER DEFAULT 0;
UPDATE OPERATOR SET MYNUMBER_ADM=0;
COMMIT;
