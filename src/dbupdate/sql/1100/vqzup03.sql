/* Data-set version 11.0.0: no schema change of its own in this file. */
