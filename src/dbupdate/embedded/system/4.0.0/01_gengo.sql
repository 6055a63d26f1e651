RECREATE TABLE GENGO (
  GName VARCHAR(10) CHARACTER SET SJIS_0208 Default '',
  GSign VARCHAR(2) CHARACTER SET ASCII Default '',
  StartDate TIMESTAMP,
  YearOffSet INTEGER Default 0
);
INSERT INTO GENGO (GName, GSign, StartDate, YearOffSet) VALUES ('明治', 'M', '1868-09-08', 1868);
INSERT INTO GENGO (GName, GSign, StartDate, YearOffSet) VALUES ('大正', 'T', '1912-07-30', 1912);
INSERT INTO GENGO (GName, GSign, StartDate, YearOffSet) VALUES ('昭和', 'S', '1926-12-25', 1926);
INSERT INTO GENGO (GName, GSign, StartDate, YearOffSet) VALUES ('平成', 'H', '1989-01-08', 1989);
COMMIT;
