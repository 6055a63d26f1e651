/* Data-set version 10.0.4: no schema change of its own in this file. */
