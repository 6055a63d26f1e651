/* Data-set version 8.0.0: no schema change of its own in this file. */
