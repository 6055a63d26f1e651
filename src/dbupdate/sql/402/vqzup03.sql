/* 4.0.2 消費税の仕入税額控除制度における追加要件に対応 他: the declining-balance columns of the
   December 2011 depreciation reform (250% and 200% rates, the acquisition-cost adjustment). */
ALTER TABLE KS_SISAN ADD TEIRITU250 INTEGER DEFAULT 0;
ALTER TABLE KS_SISAN ADD TEIRITU200 INTEGER DEFAULT 0;
ALTER TABLE KS_SISAN ADD SYUTOKUKAGAKUCHOSEI NUMERIC(16, 4) DEFAULT 0;
COMMIT;
