#!/usr/bin/env python3
"""Checks that each source folder includes only its own headers and those of the folders below it:

    platform <- data <- ui <- {export, print, comm, dbupdate} <- datasets <- app

export, print, comm and dbupdate stand side by side and never include one another. The server module
in src/udr may use src/platform and nothing else. A test folder tests/<folder> may include what its
folder may include, plus tests/common; tests/platform/udr tests src/udr. The shared test support in
tests/common sits on the platform layer, and a subfolder of it named after a layer (tests/common/data)
on that layer: "common/data/x.h" is a data include. The whole-program runs in tests/e2e start the
program and are not checked.

Usage: check_layering.py [ROOT]   (ROOT is the repository, by default the parent of this folder)
Every include across the order is printed as "file:line: ..." naming both folders; the exit status is 1
when there is one, else 0.
"""

import os
import re
import sys

ORDER_TEXT = "platform <- data <- ui <- {export, print, comm, dbupdate} <- datasets <- app"

# The order as tiers from the bottom; folders of one tier are siblings.
TIERS = [["platform"], ["data"], ["ui"], ["export", "print", "comm", "dbupdate"], ["datasets"], ["app"]]

# Folders outside the order, with what each may include besides itself.
SIDE_FOLDERS = {"udr": {"platform"}, "icu_lookup": set()}

# Test folders that test another folder than their name says (a prefix of the path below tests/).
TEST_SUBJECTS = {"platform/udr": "udr"}

# tests/common is the shared test support; it sits on the platform layer, its subfolders named after a
# layer on that layer.
TEST_COMMON = "common"
TEST_COMMON_USES = {"platform"}
EXEMPT_TEST_FOLDERS = {"e2e"}

SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".ui")

INCLUDE_RE = re.compile(r'^\s*#\s*include\s*["<]([^">]+)[">]')
UI_HEADER_RE = re.compile(r"<header[^>]*>([^<]+)</header>")


def tier_of(folder):
    for index, tier in enumerate(TIERS):
        if folder in tier:
            return index
    return None


def allowed_for(folder):
    """The folders a source folder may include, itself included; None for a folder with no place."""
    if folder in SIDE_FOLDERS:
        return {folder} | SIDE_FOLDERS[folder]
    tier = tier_of(folder)
    if tier is None:
        return None
    below = {f for lower in TIERS[:tier] for f in lower}
    return below | {folder}


def known_folders():
    return {f for tier in TIERS for f in tier} | set(SIDE_FOLDERS) | {TEST_COMMON} | EXEMPT_TEST_FOLDERS


def why_not(label, subject, used):
    if tier_of(subject) is not None and tier_of(subject) == tier_of(used):
        return f"{label} may not include {used}: {subject} and {used} are siblings"
    if subject in SIDE_FOLDERS:
        return f"{label} may not include {used}: {subject} may use only {', '.join(sorted(SIDE_FOLDERS[subject]))}"
    if used == TEST_COMMON:
        return f"{label} may not include {used}: the test support is for tests only"
    return f"{label} may not include {used}: the order is {ORDER_TEXT}"


def subject_of_test_path(parts):
    """The folder a path below tests/ belongs to (parts of the path, first the test folder)."""
    joined = "/".join(parts)
    for prefix, subject in TEST_SUBJECTS.items():
        if joined == prefix or joined.startswith(prefix + "/"):
            return subject
    return parts[0]


def common_layer(parts):
    """The layer of a path below tests/common (parts after "common"), or None for the platform-level support."""
    if len(parts) >= 2 and tier_of(parts[0]) is not None:
        return parts[0]
    return None


def included_folder(include, file_dir, root, in_tests=False):
    """The folder an include names, or None when it stays in the file's own folder or is a system header.
    For a test file, a header of tests/common/<layer> is an include of that layer."""
    if ".." in include.split("/"):
        rel = os.path.relpath(os.path.normpath(os.path.join(file_dir, include)), root).split(os.sep)
        if len(rel) >= 3 and rel[0] == "src":
            return rel[1]
        if len(rel) >= 3 and rel[0] == "tests":
            if in_tests and rel[1] == TEST_COMMON and common_layer(rel[2:]):
                return common_layer(rel[2:])
            return subject_of_test_path(rel[1:])
        return None
    parts = include.split("/")
    if len(parts) >= 2 and parts[0] in known_folders():
        if in_tests and parts[0] == TEST_COMMON and common_layer(parts[1:]):
            return common_layer(parts[1:])
        return parts[0]
    return None


def includes_of(path):
    """(line number, include text) of every include of a source file, or custom-widget header of a form."""
    with open(path, encoding="utf-8", errors="replace") as f:
        lines = f.read().splitlines()
    for number, line in enumerate(lines, 1):
        if path.endswith(".ui"):
            found = [m.group(1).strip() for m in UI_HEADER_RE.finditer(line)]
        else:
            m = INCLUDE_RE.match(line)
            found = [m.group(1).strip()] if m else []
        for include in found:
            yield number, include


def source_files(top):
    for folder, dirs, files in os.walk(top):
        dirs.sort()
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.join(folder, name)


def rules_for(rel_parts):
    """(label, subject, allowed folders) for a file's path below the root; None for an unchecked file;
    a text for a folder with no place in the order."""
    tree, folder = rel_parts[0], rel_parts[1]
    if tree == "src":
        allowed = allowed_for(folder)
        if allowed is None:
            return f"src/{folder}: a folder with no place in the order {ORDER_TEXT}"
        return folder, folder, allowed
    if folder in EXEMPT_TEST_FOLDERS:
        return None
    if folder == TEST_COMMON:
        layer = common_layer(rel_parts[2:])
        if layer is not None:
            return f"tests/{folder}/{layer}", layer, allowed_for(layer) | {TEST_COMMON}
        return f"tests/{folder}", folder, TEST_COMMON_USES | {TEST_COMMON}
    subject = subject_of_test_path(rel_parts[1:])
    allowed = allowed_for(subject)
    if allowed is None:
        return f"tests/{folder}: a test folder with no place in the order {ORDER_TEXT}"
    return f"tests/{folder}" if subject == folder else f"tests of {subject}", subject, allowed | {TEST_COMMON}


def check(root):
    problems = []
    for tree in ("src", "tests"):
        top = os.path.join(root, tree)
        if not os.path.isdir(top):
            continue
        for folder in sorted(os.listdir(top)):
            if not os.path.isdir(os.path.join(top, folder)):
                continue
            misplaced = set()
            for path in source_files(os.path.join(top, folder)):
                rel = os.path.relpath(path, root)
                rules = rules_for(rel.split(os.sep))
                if rules is None:
                    continue
                if isinstance(rules, str):
                    if rules not in misplaced:
                        misplaced.add(rules)
                        problems.append(rules)
                    continue
                label, subject, allowed = rules
                for number, include in includes_of(path):
                    used = included_folder(include, os.path.dirname(path), root, tree == "tests")
                    if used is not None and used not in allowed:
                        problems.append(f'{rel}:{number}: {why_not(label, subject, used)} (#include "{include}")')
    return problems


def main(argv):
    root = os.path.abspath(argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    problems = check(root)
    for problem in problems:
        print(problem, file=sys.stderr)
    if problems:
        print(f"{len(problems)} include(s) across the layering {ORDER_TEXT}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
