/* Data-set version 10.0.3: no schema change of its own in this file. */
