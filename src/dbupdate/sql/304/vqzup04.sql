/* 3.0.4 現金出納帳の送受信処理の改修: the accounts' second after-update trigger, which the cash-book
   exchange relies on being there; the step leaves this file out when the data set has it already. */
SET TERM ^ ;
CREATE TRIGGER KAMOKUMST_AFTER_UPDATE2 FOR KAMOKUMST ACTIVE AFTER UPDATE POSITION 1
AS
BEGIN
END
^
SET TERM ; ^
COMMIT;
