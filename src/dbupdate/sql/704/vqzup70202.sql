/* 7.0.4 消費税・特定課税仕入れ に対応: the long name of tax code 116, left out with the code's own
   file. */
UPDATE TAXMST SET TAX_NAME2='特定課税仕入れ' WHERE TAX_CODE=116;
COMMIT;
