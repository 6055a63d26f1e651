/* Each new entry takes its branch's highest line number plus one: read from the top of this index
   instead of a scan of every line of the branch. */
CREATE DESCENDING INDEX SIWAKE_SCODE_SITREC ON SIWAKE (SCODE, SITREC);
