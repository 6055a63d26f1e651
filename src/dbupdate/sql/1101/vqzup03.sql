/* Data-set version 11.0.1: no schema change of its own in this file. */
