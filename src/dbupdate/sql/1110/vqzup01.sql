/* Data-set version 11.1.0: no schema change of its own in this file. */
