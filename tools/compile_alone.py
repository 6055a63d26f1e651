#!/usr/bin/env python3
"""Compiles the sources that the build compiles sixteen to an object (cmake/ZrTargets.cmake,
zr_unity_batches) one by one with -fsyntax-only, so that a source that leans on an include of a
neighbour in its batch is caught: in a batch it compiles, alone it would not.

    compile_alone.py --build DIR [--all] [--jobs N] [--sample N]

The flags of each source are those of its batch in DIR/compile_commands.json. By default a sample:
every batched source changed by the last ten commits and N others (default 24), picked afresh each day;
--all (or ZR_COMPILE_ALONE=all in the environment) compiles every one. Each failure is printed with the
compiler's first lines; the exit status is 1 when a source failed, else 0.
"""

import argparse
import datetime
import json
import os
import random
import re
import shlex
import subprocess
import sys
import time
from concurrent.futures import ThreadPoolExecutor

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
BATCH = re.compile(r"_batches/batch_\d+\.cpp$")
INCLUDE = re.compile(r'^#include "([^"]+)"', re.M)
# Flags that name the batch's object or its dependency file: a syntax check writes neither.
DROP_WITH_VALUE = {"-o", "-MT", "-MF", "-MQ"}
DROP = {"-c", "-MD", "-MMD"}


def batched_sources(build):
    """[(source, argv without the source)] of every batched source, in batch order."""
    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as f:
        entries = json.load(f)
    out = []
    for e in entries:
        if not BATCH.search(e["file"]):
            continue
        argv = e["arguments"] if "arguments" in e else shlex.split(e["command"])
        flags, skip = [], False
        for a in argv:
            if skip:
                skip = False
            elif a in DROP_WITH_VALUE:
                skip = True
            elif a not in DROP and os.path.abspath(os.path.join(e["directory"], a)) != e["file"]:
                flags.append(a)
        # The batch includes its sources by their path below a folder of the include path.
        dirs = [a[2:] for a in flags if a.startswith("-I") and len(a) > 2]
        with open(e["file"], encoding="utf-8") as f:
            for rel in INCLUDE.findall(f.read()):
                found = next((os.path.join(d, rel) for d in dirs if os.path.isfile(os.path.join(d, rel))), None)
                if found is None:
                    raise SystemExit("%s: %s is on none of its include folders" % (e["file"], rel))
                out.append((os.path.normpath(found), flags + ["-fsyntax-only", found], e["directory"]))
    return out


def changed_recently():
    try:
        p = subprocess.run(["git", "-C", ROOT, "diff", "--name-only", "HEAD~10"], capture_output=True, text=True)
    except OSError:
        return set()
    return {os.path.join(ROOT, line) for line in p.stdout.split()} if p.returncode == 0 else set()


def pick(sources, count):
    recent = changed_recently()
    chosen = [s for s in sources if s[0] in recent]
    others = [s for s in sources if s[0] not in recent]
    rng = random.Random(datetime.date.today().toordinal())
    chosen += rng.sample(others, min(count, len(others)))
    return chosen


def compile_one(item):
    source, argv, directory = item
    p = subprocess.run(argv, cwd=directory, capture_output=True, text=True)
    return source, p.returncode, p.stderr


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--build", required=True, help="the build folder (its compile_commands.json)")
    ap.add_argument("--all", action="store_true", help="every batched source, not a sample")
    ap.add_argument("--sample", type=int, default=24, help="sources besides the recently changed ones")
    ap.add_argument("--jobs", type=int, default=len(os.sched_getaffinity(0)))
    args = ap.parse_args(argv)
    sources = batched_sources(args.build)
    every = args.all or os.environ.get("ZR_COMPILE_ALONE") == "all"
    todo = sources if every else pick(sources, args.sample)
    start = time.monotonic()
    failed = 0
    with ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        for source, rc, err in pool.map(compile_one, todo):
            if rc != 0:
                failed += 1
                print("FAILED alone: %s\n%s" % (os.path.relpath(source, ROOT), "\n".join(err.splitlines()[:12])))
    print("compile_alone: %d of %d batched sources compiled alone, %d failed, %.0f s on %d jobs"
          % (len(todo), len(sources), failed, time.monotonic() - start, args.jobs))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
