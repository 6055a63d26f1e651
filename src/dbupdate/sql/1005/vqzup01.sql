/* Data-set version 10.0.5: no schema change of its own in this file. */
