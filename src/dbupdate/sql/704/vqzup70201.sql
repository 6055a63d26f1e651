/* 7.0.4 消費税・特定課税仕入れ に対応: tax code 116, the reverse-charge purchases; the step leaves
   this file out when the data set has the code already. */
INSERT INTO TAXMST (TAX_CODE, TAX_REC, TAX_GNAM, TAX_NAME) VALUES (116, 116, '特定課税仕入', '特定課税仕入');
COMMIT;
