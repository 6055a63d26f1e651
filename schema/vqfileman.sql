/* File-manager database "vqfileman.fdb": carries backup files between the program and the
   database server. Same conventions as vqaccdef.sql. */

SET AUTODDL ON;

CREATE TABLE FILETRANS (
  CONTENT_ID VARCHAR(127) CHARACTER SET SJIS_0208 NOT NULL,
  CONTENT BLOB SUB_TYPE 0,
  CONSTRAINT PK_FILETRANS PRIMARY KEY (CONTENT_ID)
);
COMMIT;
