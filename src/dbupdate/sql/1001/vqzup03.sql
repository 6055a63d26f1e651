/* Data-set version 10.0.1: no schema change of its own in this file. */
