/* Data-set version 9.0.0: no schema change of its own in this file. */
