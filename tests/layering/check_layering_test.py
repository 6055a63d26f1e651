#!/usr/bin/env python3
"""The layering check run on small trees made here: each case writes a few source files into a fresh
root, runs the check's command on it and compares its exit status and the lines it prints."""

import contextlib
import io
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import check_layering  # noqa: E402


def run_checker(files):
    """Writes {path: text} below a fresh root and runs the check on it: (exit status, printed lines)."""
    with tempfile.TemporaryDirectory() as root:
        for path, text in files.items():
            full = os.path.join(root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w", encoding="utf-8") as f:
                f.write(text)
        printed = io.StringIO()
        with contextlib.redirect_stderr(printed):
            status = check_layering.main(["check_layering.py", root])
        return status, printed.getvalue().splitlines()


def include(target, quote='"'):
    close = '"' if quote == '"' else ">"
    return f"#pragma once\n// the unit\n#include {quote}{target}{close}\n"


# (case, files, how the complaint starts: the place and the two folders, what it says after that)
REFUSED = [
    ("data uses ui", {"src/data/a.cpp": include("ui/SDI.h")},
     "src/data/a.cpp:3: data may not include ui", "the order is"),
    ("comm uses datasets", {"src/comm/a.cpp": include("datasets/DataSentakuBox.h")},
     "src/comm/a.cpp:3: comm may not include datasets", "the order is"),
    ("export uses its sibling print", {"src/export/a.h": include("print/Printer.h")},
     "src/export/a.h:3: export may not include print", "siblings"),
    ("dbupdate uses its sibling comm", {"src/dbupdate/a.cpp": include("comm/Tusin.h")},
     "src/dbupdate/a.cpp:3: dbupdate may not include comm", "siblings"),
    ("a subfolder of platform uses data", {"src/platform/fb/a.cpp": include("data/uAccDM.h")},
     "src/platform/fb/a.cpp:3: platform may not include data", "the order is"),
    ("angle brackets", {"src/ui/a.cpp": include("app/AppMain.h", "<")},
     "src/ui/a.cpp:3: ui may not include app", "the order is"),
    ("a relative path upwards", {"src/data/sub/a.cpp": include("../../ui/SDI.h")},
     "src/data/sub/a.cpp:3: data may not include ui", "../../ui/SDI.h"),
    ("a form's custom widget",
     {"src/datasets/a.ui": "<ui>\n <customwidgets>\n  <customwidget>\n   <header>app/xWizard.h</header>\n"},
     "src/datasets/a.ui:4: datasets may not include app", "the order is"),
    ("the server module uses data", {"src/udr/a.cpp": include("data/uAccDM.h")},
     "src/udr/a.cpp:3: udr may not include data", "may use only platform"),
    ("program code uses test support", {"src/app/a.cpp": include("common/test_database.h")},
     "src/app/a.cpp:3: app may not include common", "for tests only"),
    ("tests of data use ui", {"tests/data/a_test.cpp": include("ui/SDI.h")},
     "tests/data/a_test.cpp:3: tests/data may not include ui", "the order is"),
    ("tests of export use comm", {"tests/export/a_test.cpp": include("comm/Tusin.h")},
     "tests/export/a_test.cpp:3: tests/export may not include comm", "siblings"),
    ("tests of the server module use data", {"tests/platform/udr/a_test.cpp": include("data/uAccDM.h")},
     "tests/platform/udr/a_test.cpp:3: tests of udr may not include data", "may use only platform"),
    ("the test support uses data", {"tests/common/a.cpp": include("data/uAccDM.h")},
     "tests/common/a.cpp:3: tests/common may not include data", "the order is"),
    ("the data-layer test support uses ui", {"tests/common/data/a.h": include("ui/SDI.h")},
     "tests/common/data/a.h:3: tests/common/data may not include ui", "the order is"),
    ("tests of ui use the print-layer test support",
     {"tests/ui/a_test.cpp": include("common/print/print_test_support.h")},
     "tests/ui/a_test.cpp:3: tests/ui may not include print", "the order is"),
    ("tests of export use their sibling's test support",
     {"tests/export/a_test.cpp": include("common/print/print_test_support.h")},
     "tests/export/a_test.cpp:3: tests/export may not include print", "siblings"),
    ("program code uses the data-layer test support", {"src/ui/a.cpp": include("common/data/saved_globals.h")},
     "src/ui/a.cpp:3: ui may not include common", "for tests only"),
    ("a source folder with no place", {"src/extra/a.cpp": include("platform/paths.h")},
     "src/extra: a folder with no place", "the order"),
]

ACCEPTED = [
    ("the program uses every folder below it",
     {"src/app/a.cpp": "".join(include(f"{f}/x.h") for f in
                               ["datasets", "export", "print", "comm", "dbupdate", "ui", "data", "platform"])}),
    ("datasets uses the middle tier", {"src/datasets/a.cpp": include("comm/Tusin.h") + include("print/P.h")}),
    ("headers of the own folder, generated forms and system headers",
     {"src/data/a.cpp": include("uAccDM.h") + include("ui_Form.h") + include("QWidget", "<")
      + include("firebird/Interface.h", "<") + include("data/uAccDM.h")}),
    ("a commented-out include", {"src/data/a.cpp": '// #include "ui/SDI.h"\n/* #include "app/x.h" */\n'}),
    ("the server module uses platform", {"src/udr/a.cpp": include("platform/paths.h")}),
    ("tests of the server module use it", {"tests/platform/udr/a_test.cpp": include("udr/fileops_guard.cpp")}),
    ("tests use the test support and their folder's fixtures",
     {"tests/ui/a_test.cpp": include("common/test_database.h") + include("data/uAccDM_fixture.h")}),
    ("the test support of a layer uses that layer and the shared support",
     {"tests/common/data/a.h": include("data/uAccDM.h") + include("common/test_support.h")}),
    ("tests use the test support of their own layer and those below",
     {"tests/comm/a_test.cpp": include("common/data/ending_double.h") + include("common/ui/navigator_double.h")
      + include("common/kill_runs.h")}),
    ("whole-program runs are not checked", {"tests/e2e/a_test.cpp": include("app/AppMain.h")}),
    ("a relative path inside the folder", {"src/ui/sub/a.cpp": include("../SDI.h")}),
]


class CheckLayeringTest(unittest.TestCase):
    def test_an_include_across_the_order_is_refused_naming_both_folders(self):
        for case, files, start, detail in REFUSED:
            with self.subTest(case=case):
                status, lines = run_checker(files)
                self.assertEqual(status, 1, lines)
                self.assertEqual(len(lines), 2, lines)
                self.assertTrue(lines[0].startswith(start + ":") or lines[0].startswith(start + " "), lines)
                self.assertIn(detail, lines[0])

    def test_an_include_along_the_order_passes_silently(self):
        for case, files in ACCEPTED:
            with self.subTest(case=case):
                status, lines = run_checker(files)
                self.assertEqual((status, lines), (0, []))

    def test_every_include_across_the_order_is_reported_not_only_the_first(self):
        status, lines = run_checker({
            "src/data/a.cpp": include("platform/paths.h") + include("ui/SDI.h"),
            "src/data/b.cpp": include("datasets/DataSentakuBox.h"),
            "src/ui/c.cpp": include("data/uAccDM.h"),
        })
        self.assertEqual(status, 1)
        self.assertEqual([line.split(": ", 1)[0] for line in lines[:-1]],
                         ["src/data/a.cpp:6", "src/data/b.cpp:3"])
        self.assertIn("2 include(s)", lines[-1])


if __name__ == "__main__":
    unittest.main()
