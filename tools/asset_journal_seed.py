#!/usr/bin/env python3
"""Entry point of tools/zr/asset_journal_seed.py, kept at this path for its callers; the module's head says what it does.
Importing this file gives that module's names."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from zr.asset_journal_seed import *  # noqa: E402,F401,F403
from zr.asset_journal_seed import main  # noqa: E402

if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
