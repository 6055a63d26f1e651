"""Reading SQL scripts as the engine's tools read them: statements split at the terminator that
SET TERM sets, comments dropped or kept, and the items of a parenthesised list."""

import re


def statements(text, keep_comments=False):
    """The script's statements without comments (or with them, as written), split at the terminator
    that SET TERM sets."""
    out = []
    term = ";"
    cur = []
    i = 0
    n = len(text)
    while i < n:
        c = text[i]
        if c == "'" or c == '"':
            j = i + 1
            while j < n:
                if text[j] == c:
                    if j + 1 < n and text[j + 1] == c:
                        j += 2
                        continue
                    break
                j += 1
            cur.append(text[i:j + 1])
            i = j + 1
            continue
        if text.startswith("/*", i):
            j = text.find("*/", i + 2)
            end = n if j < 0 else j + 2
            cur.append(text[i:end] if keep_comments else " ")
            i = end
            continue
        if text.startswith("--", i):
            j = text.find("\n", i)
            end = n if j < 0 else j
            if keep_comments:
                cur.append(text[i:end])
            i = end
            continue
        if text.startswith(term, i):
            stmt = "".join(cur).strip()
            cur = []
            i += len(term)
            m = re.match(r"SET\s+TERM\s+(\S+)\s*$", stmt, re.I)
            if m:
                term = m.group(1)
            elif stmt:
                out.append(stmt)
            continue
        cur.append(c)
        i += 1
    if "".join(cur).strip():
        out.append("".join(cur).strip())
    return out


def split_top(text):
    """The comma-separated items of a list, commas inside literals and parentheses left alone."""
    items, cur, depth, quoted = [], "", 0, False
    for c in text:
        if quoted:
            cur += c
            quoted = c != "'"
            continue
        if c == "'":
            quoted = True
        elif c == "(":
            depth += 1
        elif c == ")":
            depth -= 1
        elif c == "," and depth == 0:
            items.append(cur.strip())
            cur = ""
            continue
        cur += c
    if cur.strip():
        items.append(cur.strip())
    return items
