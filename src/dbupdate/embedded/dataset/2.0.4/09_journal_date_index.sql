/* The cash-book merge reads the received journal's entries by date, closing flag and entry number:
   walked along this index instead of sorted whole in memory. REC keeps the lines of one entry in the
   order they were written. */
CREATE INDEX SIWAKE_HIZUKE_SWKNO ON SIWAKE (HIZUKE, KESSAN, SWKNO, REC);
