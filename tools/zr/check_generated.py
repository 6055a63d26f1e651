"""The test command's check of the tools: every generator of committed files that needs no database
writes its files into a temporary folder and compares them with the tree (a hand edit of a generated
file, or a generator changed without its output, fails), and the Python modules of tools/ import one
another without a circle.

    tools/check_generated.py       exit 1 when a check fails, each failure printed

The two generators that need databases have their own --check, run by hand with what they need:
gen_dataset_file_steps.py <data set at 2.0.4> --check, and reference_rows.py write --check (it runs the
update chain of every kind; the full-chain test compares the same rows on every test run).
"""

import ast
import os
import subprocess
import sys

from zr import (acctotalname_rows, asset_journal_seed, cashflow_rows, gen_dataset_022_procedures,
                gen_dataset_step_sql)

TOOLS = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PACKAGE = os.path.join(TOOLS, "zr")

# The generators checked here, each by its main with --check.
CHEAP = [acctotalname_rows, asset_journal_seed, cashflow_rows, gen_dataset_022_procedures, gen_dataset_step_sql]


def module_files():
    """{module name: file} of the package's modules and of the scripts beside it."""
    files = {}
    for name in sorted(os.listdir(PACKAGE)):
        if name.endswith(".py"):
            files["zr" if name == "__init__.py" else "zr." + name[:-3]] = os.path.join(PACKAGE, name)
    for name in sorted(os.listdir(TOOLS)):
        if name.endswith(".py"):
            files[name[:-3]] = os.path.join(TOOLS, name)
    return files


def imports_of(path, known):
    """[(imported module, line, at top level)] of the known modules a file imports, wherever it does."""
    with open(path, encoding="utf-8") as f:
        tree = ast.parse(f.read(), path)
    top = {id(node) for node in tree.body}
    found = []
    for node in ast.walk(tree):
        names = []
        if isinstance(node, ast.Import):
            names = [a.name for a in node.names]
        elif isinstance(node, ast.ImportFrom) and node.level == 0 and node.module:
            names = [node.module] + ["%s.%s" % (node.module, a.name) for a in node.names]
        for name in names:
            if name in known:
                found.append((name, node.lineno, id(node) in top))
    return found


def import_problems():
    """A circle among the modules, or an import of a sibling hidden inside a function: each as a line."""
    files = module_files()
    graph, problems = {}, []
    for name, path in files.items():
        edges = set()
        for target, line, at_top in imports_of(path, files):
            if target == name or target == "zr":
                continue
            edges.add(target)
            if not at_top:
                problems.append("%s:%d: imports %s inside a function; import it at the top" % (path, line, target))
        graph[name] = sorted(edges)
    state, stack = {}, []

    def visit(name):
        state[name] = "open"
        stack.append(name)
        for target in graph.get(name, []):
            if state.get(target) == "open":
                problems.append("import circle: " + " -> ".join(stack[stack.index(target):] + [target]))
            elif target not in state:
                visit(target)
        stack.pop()
        state[name] = "done"

    for name in graph:
        if name not in state:
            visit(name)
    # Each module also imports in an interpreter of its own, where nothing else was imported first.
    for name in files:
        if not name.startswith("zr"):
            continue
        p = subprocess.run([sys.executable, "-B", "-c", "import " + name], cwd=TOOLS, capture_output=True, text=True)
        if p.returncode != 0:
            problems.append("%s does not import on its own:\n%s" % (name, p.stderr.strip()))
    return problems


def main(argv=None):
    status = 0
    for problem in import_problems():
        print(problem)
        status = 1
    for generator in CHEAP:
        if generator.main(["--check"]) != 0:
            status = 1
    if status == 0:
        print("check_generated: %d generators match their committed files; the tools import without a circle"
              % len(CHEAP))
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
