/* Data-set version 8.0.3: no schema change of its own in this file. */
