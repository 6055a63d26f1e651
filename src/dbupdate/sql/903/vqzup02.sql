/* 9.0.3: the function that rounds the budget amounts, applied by the program after this script. */
SET TERM ^ ;
/* Budget amounts to whole yen, half away from zero */
CREATE OR ALTER FUNCTION F_ROUND (V NUMERIC(16, 4))
RETURNS NUMERIC(16, 4)
AS
BEGIN
  IF (V IS NULL) THEN RETURN NULL;
  IF (V < 0) THEN RETURN -CAST(FLOOR(-V + 0.5) AS NUMERIC(16, 4));
  RETURN CAST(FLOOR(V + 0.5) AS NUMERIC(16, 4));
END
^
SET TERM ; ^
COMMIT;
