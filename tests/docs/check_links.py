#!/usr/bin/env python3
"""Checks the README and the manual in docs/.

- Every relative link of README.md and docs/*.md leads to a file that exists,
  and a link with an #anchor to a heading of that file (named as GitHub names
  it).
- Every page of docs/ is linked from README.md.
- Every page of docs/ that the program, its tools or its tests name is there.
- README.md stays a front page: at most 16 KB.

Usage: check_links.py <source folder>. Prints every fault and ends with 1 when
there is one.
"""

import os
import re
import sys
import urllib.parse

README_MAX_BYTES = 16 * 1024

LINK = re.compile(r"!?\[[^\]]*\]\(([^)\s]+)(?:\s+\"[^\"]*\")?\)")
HEADING = re.compile(r"^(#{1,6})\s+(.*?)\s*#*\s*$")
FENCE = re.compile(r"^\s*(```|~~~)")
DOCS_PAGE = re.compile(r"\bdocs/[\w.-]+\.md\b")


def prose_lines(text):
    """The lines of a Markdown text outside code blocks, with their numbers.

    A code block is fenced, or indented by four spaces after a blank line (a
    list item's lines that follow its first one are never after a blank line).
    """
    in_fence = False
    in_indented = False
    previous_blank = True
    for number, line in enumerate(text.splitlines(), 1):
        blank = not line.strip()
        if FENCE.match(line):
            in_fence = not in_fence
        elif not in_fence:
            indented = line.startswith(("    ", "\t"))
            in_indented = indented and (previous_blank or in_indented) or (blank and in_indented)
            if not in_indented:
                yield number, line
        previous_blank = blank


def without_code_spans(line):
    return re.sub(r"`+[^`]*`+", "", line)


def slug(heading):
    """The anchor GitHub gives a heading."""
    text = re.sub(r"\[([^\]]*)\]\([^)]*\)", r"\1", heading)  # a link's text
    text = text.replace("`", "").replace("*", "")
    text = text.strip().lower()
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")


def anchors(path, cache={}):
    if path not in cache:
        found = set()
        counts = {}
        with open(path, encoding="utf-8") as f:
            for _, line in prose_lines(f.read()):
                m = HEADING.match(line)
                if not m:
                    continue
                base = slug(m.group(2))
                n = counts.get(base, 0)
                counts[base] = n + 1
                found.add(base if n == 0 else f"{base}-{n}")
        cache[path] = found
    return cache[path]


def check(source):
    faults = []
    readme = os.path.join(source, "README.md")
    docs = os.path.join(source, "docs")
    pages = sorted(os.path.join(docs, n) for n in os.listdir(docs) if n.endswith(".md")) if os.path.isdir(docs) else []
    if not pages:
        faults.append("docs/: no page of the manual")

    size = os.path.getsize(readme)
    if size > README_MAX_BYTES:
        faults.append(f"README.md: {size} bytes, more than {README_MAX_BYTES}")

    linked_from_readme = set()
    for page in [readme] + pages:
        name = os.path.relpath(page, source)
        with open(page, encoding="utf-8") as f:
            text = f.read()
        for number, line in prose_lines(text):
            for target in LINK.findall(without_code_spans(line)):
                if re.match(r"^[a-z][a-z0-9+.-]*:", target):  # http:, https:, mailto:
                    continue
                path_part, _, anchor = target.partition("#")
                path_part = urllib.parse.unquote(path_part)
                file = os.path.normpath(os.path.join(os.path.dirname(page), path_part)) if path_part else page
                where = f"{name}:{number}: ({target})"
                if not os.path.exists(file):
                    faults.append(f"{where} leads to no file")
                    continue
                if page == readme:
                    linked_from_readme.add(file)
                if anchor:
                    if not file.endswith(".md"):
                        faults.append(f"{where}: an anchor into a file that is not Markdown")
                    elif urllib.parse.unquote(anchor) not in anchors(file):
                        faults.append(f"{where}: {os.path.relpath(file, source)} has no heading #{anchor}")

    for page in pages:
        if page not in linked_from_readme:
            faults.append(f"README.md does not link {os.path.relpath(page, source)}")

    # The program, its tools and its tests point to pages of the manual too.
    for folder in ("src", "tools", "bench", "tests", "scripts"):
        for root, _, names in os.walk(os.path.join(source, folder)):
            for n in names:
                if not n.endswith((".cpp", ".h", ".txt", ".sh", ".py")):
                    continue
                path = os.path.join(root, n)
                with open(path, encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        for named in DOCS_PAGE.findall(line):
                            if not os.path.exists(os.path.join(source, named)):
                                faults.append(f"{os.path.relpath(path, source)}:{number}: names {named}, which is not there")
    return faults


def main():
    source = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..")
    faults = check(os.path.abspath(source))
    for fault in faults:
        print(fault)
    if faults:
        return 1
    print("README.md and docs/: every link leads to a file and a heading that exist.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
