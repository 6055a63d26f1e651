"""The romanised Japanese stems of the code's names, counted, and the check that docs/glossary.md has a
line for every frequent one.

    tools/glossary_stems.py            the romaji stems of ten or more uses, most used first
    tools/glossary_stems.py --all      every romaji stem, with its uses, names and a few example names
    tools/glossary_stems.py --check    exit 1, naming each stem of ten or more uses without a glossary line

How it counts, and what it can miss:
- Names are the identifiers of the C++ sources below src/ (*.cpp, *.h), comments and string literals
  left out, so SQL text and messages do not count; names the .ui files and the SQL scripts use only
  are not seen. A stem's uses are the occurrences of every name containing it (a name used 40 times
  counts 40); --all also gives how many different names.
- A name is cut at underscores and digits, then into CamelCase pieces ("KsSisanRow": Ks, Sisan, Row;
  "XMLReader": XML, Reader). A piece of five letters or more in one case only ("KAISIZAN", "jyokenuse") is cut into the
  fewest stems already seen (twice or more) in mixed-case names, when it can be cut whole; else it
  stays one stem, so a column name like "SYUTOKIN" is a stem of its own. The cut knows no words, only
  the names around it: a run can be cut wrongly, so read the examples --all prints.
- Kind prefixes fall away by themselves: T, fm, c, x, u are one or two letters, z5 is cut at its digit,
  and Tfm, lbl, btn, cmb are not made of syllables.
- A stem is romaji when it is made of Japanese syllables as the family spells them (ROMAJI below:
  consonant, optional y, vowel; moraic n; doubled consonants) and is at least three letters long.
  Many English words are also made of such syllables (data, name, time, make ...): they are listed in
  ENGLISH by hand, so a new English word of that shape shows as a stem until it is added there.
  Romaji abbreviations without vowels (Kbn) are not found unless listed in ABBREVIATIONS.
- A glossary line covers the stems its first column names, several spellings comma-separated
  ("Kishu, Kisyu"), compared without case.
"""

import argparse
import collections
import os
import re
import sys

from zr.engine import ROOT

GLOSSARY = os.path.join(ROOT, "docs", "glossary.md")
SOURCES = os.path.join(ROOT, "src")
THRESHOLD = 10

# Comments, string and character literals (raw strings too) are skipped; what is left yields the names.
TOKEN = re.compile(r'//[^\n]*|/\*.*?\*/|R"([^(\s]*)\(.*?\)\1"|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\''
                   r'|[A-Za-z_][A-Za-z0-9_]*', re.S)
PIECE = re.compile(r'[A-Z]+(?=[A-Z][a-z])|[A-Z]?[a-z]+|[A-Z]+')
ROMAJI = re.compile(r'(?:(?:kk|ss|tt|pp|cch|tch)?(?:sh|ch|ts|[kgsztdnhbpmyrwfj])?y?[aiueo]|n)+\Z')

# Words of English (and of C++, Qt and the engine) that are made of Japanese syllables: none of them is
# a romaji stem. Found by reading the stems of ten or more uses; rarer ones may still show in --all.
ENGLISH = set("""
again animate animation anime are area arena aside attribute auto bare base before begin button change
choose chosen damage database data date definition den done echo engine era erase fore fun gone gui hide home
image ime info infomation inside into join main make man menu message meta metadata min minute mode more
mouse name node none note one ope open operation orientation origin outside page pause pen pipe position
ppi radio raise range rate ratio reason refuse remote rename resize run runtime safe same seen semi
ini memo mono non
session shape share side site size ssize take taken ten time too use wide win wire yen zero here
resume routine made
""".split())

# Romaji stems written without their vowels.
ABBREVIATIONS = {"kbn"}


def names(root=SOURCES):
    """Counter of every identifier used in the C++ sources below root."""
    found = collections.Counter()
    for folder, dirs, files in os.walk(root):
        dirs.sort()
        for name in sorted(files):
            if not name.endswith((".cpp", ".h")):
                continue
            with open(os.path.join(folder, name), encoding="utf-8") as f:
                text = f.read()
            for m in TOKEN.finditer(text):
                token = m.group(0)
                if token[0].isalpha() or token[0] == "_":
                    if not token.startswith('R"'):
                        found[token] += 1
    return found


def pieces(name):
    """The pieces of a name, lower case, before one-case runs are cut: [(piece, written in one case)]."""
    result = []
    for part in re.split(r"[_0-9]+", name):
        cut = PIECE.findall(part)
        one_case = len(cut) == 1 and (part.isupper() or part.islower())
        result.extend((p.lower(), one_case) for p in cut)
    return result


def cut_run(run, known):
    """The fewest known stems of two letters or more that make up run, after an optional one-letter kind
    prefix ("cSYUTOKIN", "FSTATE"), the longer longest stem first when two cuts are as short; or None."""
    best = [None] * (len(run) + 1)
    best[0] = []
    best[1] = [run[0]]

    def key(cut):
        return (len(cut), -max(len(p) for p in cut))

    for end in range(2, len(run) + 1):
        for start in range(0, end - 1):
            if best[start] is not None and run[start:end] in known:
                candidate = best[start] + [run[start:end]]
                if best[end] is None or key(candidate) < key(best[end]):
                    best[end] = candidate
    return best[len(run)]


def is_romaji(stem):
    if stem in ABBREVIATIONS:
        return True
    return len(stem) >= 3 and stem not in ENGLISH and ROMAJI.match(stem) is not None


def stems(found):
    """{stem: (uses, {name: uses})} of the romaji stems of the names found."""
    known = collections.Counter()
    for name, uses in found.items():
        for piece, one_case in pieces(name):
            if not one_case and len(piece) >= 2:
                known[piece] += uses
    vocabulary = {piece for piece, uses in known.items() if uses >= 2} | ENGLISH
    result = {}
    for name, uses in found.items():
        own = set()
        for piece, one_case in pieces(name):
            cut = cut_run(piece, vocabulary) if one_case and len(piece) >= 5 else None
            own.update(cut if cut else [piece])
        for stem in own:
            if is_romaji(stem):
                entry = result.setdefault(stem, [0, {}])
                entry[0] += uses
                entry[1][name] = uses
    return {stem: (uses, by_name) for stem, (uses, by_name) in result.items()}


def glossary_stems(path=GLOSSARY):
    """The stems the glossary's table has a line for, lower case."""
    covered = set()
    with open(path, encoding="utf-8") as f:
        for line in f:
            cells = [c.strip() for c in line.strip().strip("|").split("|")]
            if not line.startswith("|") or len(cells) < 4 or set(cells[0]) <= set("-: "):
                continue
            for stem in cells[0].split(","):
                covered.add(stem.strip().strip("`").lower())
    return covered


def missing(counted, covered, threshold=THRESHOLD):
    """[(stem, uses, examples)] of the stems of threshold or more uses the glossary lacks, most used first."""
    result = []
    for stem, (uses, by_name) in counted.items():
        if uses >= threshold and stem not in covered:
            examples = sorted(by_name, key=lambda n: (-by_name[n], n))[:3]
            result.append((stem, uses, examples))
    return sorted(result, key=lambda r: (-r[1], r[0]))


def main(argv=None):
    parser = argparse.ArgumentParser(description="The romaji stems of the code's names and the glossary's lines.")
    parser.add_argument("--check", action="store_true", help="fail when a stem of ten or more uses has no line")
    parser.add_argument("--all", action="store_true", help="every romaji stem, however rarely used")
    args = parser.parse_args(argv)
    counted = stems(names())
    if args.check:
        lacking = missing(counted, glossary_stems())
        for stem, uses, examples in lacking:
            print("docs/glossary.md has no line for %s (%d uses, e.g. %s)" % (stem.capitalize(), uses, ", ".join(examples)))
        if lacking:
            return 1
        print("glossary_stems: every romaji stem of %d or more uses has its line in docs/glossary.md" % THRESHOLD)
        return 0
    covered = glossary_stems()
    for stem, (uses, by_name) in sorted(counted.items(), key=lambda kv: (-kv[1][0], kv[0])):
        if uses < THRESHOLD and not args.all:
            continue
        examples = sorted(by_name, key=lambda n: (-by_name[n], n))[:4]
        print("%-16s %5d uses %4d names  %s  %s" % (stem.capitalize(), uses, len(by_name),
                                                   "  " if stem in covered else "--", ", ".join(examples)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
