/* The cash-book merge looks up each received entry's local counterpart by the link columns and by the
   entry number: an index each, instead of a scan of the journal per received entry. */
CREATE INDEX SIWAKE_RESERVE1 ON SIWAKE (RESERVE1);
CREATE INDEX SIWAKE_LINKKEY ON SIWAKE (LINKKEY, LINKKUB);
CREATE INDEX SIWAKE_SWKNO ON SIWAKE (SWKNO, TAISHAKU);
