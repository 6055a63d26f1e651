"""What every generator of committed files shares: the first line that names the generator, writing the
files into the tree, and the check that writes them into a temporary folder instead and compares them
with the committed ones, so that a hand edit of a generated file or a generator changed without its
output shows."""

import difflib
import os
import tempfile

from zr.engine import ROOT

# How many lines of a differing file's diff the check prints.
DIFF_LINES = 40


def first_line(tool, comment="--"):
    """The line a generated file starts with: the entry point that writes it, as a comment of its language."""
    return "%s Written by tools/%s; do not edit: change the generator, run it again and commit what it writes.\n" % (
        comment, tool)


class Output:
    """The files one generator writes, by path below the repository, each led by the generator's line."""

    def __init__(self, tool, comment="--"):
        self.tool = tool
        self.comment = comment
        self.files = {}

    def add(self, path, text):
        rel = os.path.relpath(os.path.join(ROOT, path), ROOT)
        if rel in self.files:
            raise ValueError("%s written twice" % rel)
        self.files[rel] = first_line(self.tool, self.comment) + text

    def add_as_is(self, path, text):
        """A file whose own first line already names the generator."""
        self.files[os.path.relpath(os.path.join(ROOT, path), ROOT)] = text

    def write_into(self, root):
        for rel, text in sorted(self.files.items()):
            path = os.path.join(root, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            tmp = path + ".tmp"
            with open(tmp, "w", encoding="utf-8", newline="\n") as f:
                f.write(text)
            os.replace(tmp, path)

    def write(self):
        self.write_into(ROOT)
        return 0

    def check(self, out=print):
        """0 when every committed file is what the generator writes; else 1, each difference printed."""
        differing = 0
        with tempfile.TemporaryDirectory(prefix="zr-generated.") as work:
            self.write_into(work)
            for rel in sorted(self.files):
                with open(os.path.join(work, rel), encoding="utf-8", newline="") as f:
                    wanted = f.read()
                committed_path = os.path.join(ROOT, rel)
                try:
                    with open(committed_path, encoding="utf-8", newline="") as f:
                        committed = f.read()
                except OSError:
                    committed = None
                if committed == wanted:
                    continue
                differing += 1
                if committed is None:
                    out("%s: %s is missing; run tools/%s" % (self.tool, rel, self.tool))
                    continue
                out("%s: %s differs from what it writes (--- committed, +++ written):" % (self.tool, rel))
                diff = list(difflib.unified_diff(committed.splitlines(), wanted.splitlines(), "committed/" + rel,
                                                 "written/" + rel, n=1, lineterm=""))
                for line in diff[:DIFF_LINES]:
                    out("  " + line)
                if len(diff) > DIFF_LINES:
                    out("  ... %d more lines" % (len(diff) - DIFF_LINES))
        if differing:
            out("%s: %d of %d files differ; run tools/%s and commit what it writes, or undo the hand edit"
                % (self.tool, differing, len(self.files), self.tool))
        return 1 if differing else 0

    def finish(self, check):
        return self.check() if check else self.write()
