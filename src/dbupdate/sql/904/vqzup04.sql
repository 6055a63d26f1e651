/* Data-set version 9.0.4: no schema change of its own in this file. */
