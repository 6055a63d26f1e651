/* Data-set version 9.0.2: no schema change of its own in this file. */
