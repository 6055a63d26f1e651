/* 7.0.0: the new data form of the office information is written by the program before this script
   (SYSTEMINI row 10); the system database's tables are unchanged by this version. */
