/* 11.0.1: the new era, once; the program reads the era table again after this step. */
INSERT INTO GENGO (GName, GSign, StartDate, YearOffSet)
  SELECT '令和', 'R', '2019-05-01', 2019 FROM RDB$DATABASE
  WHERE NOT EXISTS (SELECT 1 FROM GENGO WHERE GName='令和');
COMMIT;
