/* Data-set version 9.0.5: no schema change of its own in this file. */
