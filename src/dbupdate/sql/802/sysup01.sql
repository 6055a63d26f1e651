/* 8.0.2: the menu is controlled by screen; the program moves the rows of JOBCONTROL here after this
   script. A level without rows may start everything. */
CREATE TABLE JOBCONTROL2 (
  LEVELNO INTEGER NOT NULL,
  PROC_ID VARCHAR(40) CHARACTER SET ASCII NOT NULL,
  PROC_OPTION VARCHAR(100) CHARACTER SET SJIS_0208 DEFAULT ''
);
CREATE INDEX JOBCONTROL2_LEVEL ON JOBCONTROL2 (LEVELNO, PROC_ID);
COMMIT;
