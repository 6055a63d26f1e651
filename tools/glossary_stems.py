#!/usr/bin/env python3
"""Entry point of tools/zr/glossary_stems.py, kept at this path for its callers; the module's head says what it does.
Importing this file gives that module's names."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from zr.glossary_stems import *  # noqa: E402,F401,F403
from zr.glossary_stems import main  # noqa: E402

if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
