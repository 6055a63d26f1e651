/* File-manager database "vqfileman.fdb": carries backup files between the program and the
   database server. Same conventions as vqaccdef.sql. */

SET AUTODDL ON;

CREATE TABLE FILETRANS (
  CONTENT_ID VARCHAR(127) CHARACTER SET SJIS_0208 NOT NULL,
  CONTENT BLOB SUB_TYPE 0,
  CONSTRAINT PK_FILETRANS PRIMARY KEY (CONTENT_ID)
);

/* The server's side of the transfer (the project's UDR module "zarumi_fileops", like the file
   procedures of vqaccdef.sql): SP_FILETOBLOB reads a server file into a blob, SP_BLOBTOFILE writes a
   blob into a server file (replacing it) and answers the number of bytes written. Only paths inside
   the module's configured roots are accepted. */
CREATE FUNCTION SP_FILETOBLOB (
  FILEPATH VARCHAR(2000) CHARACTER SET SJIS_0208)
RETURNS BLOB SUB_TYPE 0
EXTERNAL NAME 'zarumi_fileops!file_to_blob' ENGINE UDR;

CREATE FUNCTION SP_BLOBTOFILE (
  FILEPATH VARCHAR(2000) CHARACTER SET SJIS_0208,
  CONTENT BLOB SUB_TYPE 0)
RETURNS BIGINT
EXTERNAL NAME 'zarumi_fileops!blob_to_file' ENGINE UDR;
COMMIT;
