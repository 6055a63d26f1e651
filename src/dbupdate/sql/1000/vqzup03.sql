/* Data-set version 10.0.0: no schema change of its own in this file. */
