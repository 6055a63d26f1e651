#!/usr/bin/env python3
"""Entry point of tools/zr/reference_rows.py, kept at this path for its callers; the module's head says what it does.
Importing this file gives that module's names."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from zr.reference_rows import *  # noqa: E402,F401,F403
from zr.reference_rows import main  # noqa: E402

if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
