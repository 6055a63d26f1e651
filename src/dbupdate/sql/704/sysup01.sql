/* 7.0.4: the reverse-charge purchases are kept in the data sets; the system database's tables are
   unchanged by this version. */
