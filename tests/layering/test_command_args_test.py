#!/usr/bin/env python3
"""The arguments of tools/test.sh: --help answers with the usage, an unknown argument is refused in one
line, and neither starts the run; without arguments (as .ci/run calls it) the run starts. The script
runs from a copy in a folder of this test, whose tools/setup.sh only notes that it was called and
stops the run, so that nothing is installed, built or tested."""

import os
import shutil
import subprocess
import tempfile
import unittest

TOOLS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools")


class TestCommandArguments(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        tools = os.path.join(self.tmp.name, "tools")
        os.mkdir(tools)
        shutil.copy(os.path.join(TOOLS, "test.sh"), tools)
        self.started = os.path.join(self.tmp.name, "started")
        setup = os.path.join(tools, "setup.sh")
        with open(setup, "w") as f:
            f.write("#!/bin/sh\ntouch '%s'\nexit 1\n" % self.started)
        os.chmod(setup, 0o755)
        self.script = os.path.join(tools, "test.sh")

    def tearDown(self):
        self.tmp.cleanup()

    def run_script(self, args):
        return subprocess.run(["bash", self.script] + args, capture_output=True, text=True,
                              cwd=self.tmp.name, stdin=subprocess.DEVNULL)

    def test_help_prints_the_usage_and_starts_nothing(self):
        for arg in ("--help", "-h"):
            with self.subTest(arg=arg):
                r = self.run_script([arg])
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertTrue(r.stdout.startswith("Usage: tools/test.sh\n"), r.stdout)
                self.assertIn("tests/README.md", r.stdout)
                self.assertFalse(os.path.exists(self.started), "--help started the run")

    def test_unknown_arguments_are_refused_in_one_line(self):
        for args in (["--helpp"], ["build"], ["--help", "extra"], ["-j4"]):
            with self.subTest(args=args):
                r = self.run_script(args)
                self.assertNotEqual(r.returncode, 0)
                self.assertEqual(r.stdout, "")
                self.assertEqual(len(r.stderr.splitlines()), 1, r.stderr)
                self.assertIn("unknown argument", r.stderr)
                self.assertFalse(os.path.exists(self.started), "%s started the run" % args)

    def test_no_argument_starts_the_run(self):
        r = self.run_script([])
        self.assertTrue(os.path.exists(self.started), r.stderr)
        self.assertEqual(r.returncode, 1, "the stopped set-up ends the run with its failure")


if __name__ == "__main__":
    unittest.main()
