/* Data-set version 9.0.1: no schema change of its own in this file. */
