/* Data-set version 8.0.2: no schema change of its own in this file. */
