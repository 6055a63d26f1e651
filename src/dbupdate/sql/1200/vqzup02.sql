/* Data-set version 12.0.0: no schema change of its own in this file. */
