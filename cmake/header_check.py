#!/usr/bin/env python3
"""Which library headers need a unit of their own in the header check (cmake/LumetraHeaderCheck.cmake).

A header shows that it includes what it uses when it is compiled with nothing before it. Its own
unit does that, and so does any unit whose file begins with an include of it: a header or a source
file whose first directive (after `#pragma once` or its include guard) includes the header, compiled
with the same library's folders, definitions and options and without a precompiled header, compiles
that header first. That holds along the chain: the header's own first include is compiled first too.
Such a header needs no unit of its own; every other header keeps one. Another library's unit
checks it too where that library's flags are the header's library's own (the same folders,
definitions and options): the lines "flags<TAB>LIBRARY<TAB>KEY" give each library a key of them,
and libraries with the same key share their units' checks. A library without a key checks only
its own headers.

    header_check.py units --from LIST
        LIST holds "header<TAB>LIBRARY<TAB>FILE" lines (every header to check, with the library
        whose flags check it) and "source<TAB>LIBRARY<TAB>FILE" lines (library files whose unit
        the tree compiles with their library's flags, beginning as the file begins: files
        compiled alone, and the first files of batches whose units begin with their first include),
        and "flags<TAB>LIBRARY<TAB>KEY" lines. Prints "LIBRARY<TAB>FILE" for each header that needs
        a unit of its own, in the order listed, and on standard error how many headers each kind of
        unit checks. --shared FILE writes "LIBRARY<TAB>LIBRARY" for each pair of libraries of which
        one's unit checks the other's header (their flags must be the same: the build compares them).
    header_check.py first FILE...
        prints "FILE<TAB>HEADER" for each file: the project file it includes first, from the
        source root, or "(none)"
"""
import os
import re
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))

COMMENTS = re.compile(r"/\*.*?\*/|//[^\n]*", re.S)
GUARD = re.compile(r"#\s*ifndef\s+(\w+)$")
INCLUDE = re.compile(r'#\s*include\s*"([^"]+)"$')


def first_include(path, root=ROOT):
    """The project file that `path` includes before anything else, or None: a quoted include
    found beside the file or from the source root, as the compiler finds it. Anything else first
    (another directive, a declaration, a standard header, a conditional) gives None."""
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
    except OSError:
        return None
    # A line continuation could join a directive with what follows: such a file is not read.
    if "\\\n" in text:
        return None
    lines = [line.strip() for line in COMMENTS.sub(" ", text).splitlines()]
    lines = [line for line in lines if line]
    i = 0
    if i < len(lines) and re.fullmatch(r"#\s*pragma\s+once", lines[i]):
        i += 1
    guard = GUARD.match(lines[i]) if i < len(lines) else None
    if guard and i + 1 < len(lines) and re.fullmatch(r"#\s*define\s+%s" % guard.group(1), lines[i + 1]):
        i += 2
    if i < len(lines) and re.fullmatch(r"#\s*pragma\s+once", lines[i]):
        i += 1
    if i >= len(lines):
        return None
    match = INCLUDE.match(lines[i])
    if not match:
        return None
    name = match.group(1)
    for base in (os.path.dirname(path), root):
        found = os.path.normpath(os.path.join(base, name))
        if os.path.isfile(found):
            return found
    return None


def units(entries, root=ROOT, shared=None):
    """entries: (kind, library, path) with kind "header" or "source", or ("flags", library, key).
    Returns the headers that need a unit of their own, as (library, path) in the order given, and
    what checked the rest: {path: the header or source whose unit compiles it first}. shared, a
    set, gets each (library of the unit, library of the header) pair of two libraries."""
    owner = {}
    order = []
    sources = []
    keys = {}
    for kind, library, path in entries:
        if kind == "header":
            if path not in owner:
                owner[path] = library
                order.append(path)
        elif kind == "source":
            sources.append((library, path))
        elif kind == "flags":
            keys[library] = path

    def same_flags(one, other):
        if one == other:
            return True
        return one in keys and keys[one] == keys.get(other)

    unit_library = {}
    first = {}

    def next_of(path):
        if path not in first:
            first[path] = first_include(path, root)
        return first[path]

    # covered[h]: the file whose unit begins with h, through a chain of first includes of the same
    # library's headers. A chain is followed from every unit's file; a header reached only from
    # headers that are themselves reached (an include cycle) keeps its unit.
    covered = {}

    def follow(start, library):
        seen = {start}
        path = next_of(start)
        while path is not None and path in owner and same_flags(library, owner[path]) and path not in seen:
            if path not in covered:
                covered[path] = start
                unit_library[path] = library
            seen.add(path)
            path = next_of(path)

    for library, path in sources:
        follow(path, library)
    # A header that no other header of the same flags begins with is certain to keep its unit, and
    # the chains start from those; a header left unreached is in a cycle of headers that begin
    # with each other, and the first of it listed keeps its unit and starts its chain.
    begun = {next_of(path) for path in order
             if next_of(path) in owner and same_flags(owner[path], owner[next_of(path)])}
    roots = [path for path in order if path not in covered and path not in begun]
    for path in roots:
        follow(path, owner[path])
    for path in order:
        if path not in covered and path not in roots:
            roots.append(path)
            follow(path, owner[path])
    keep = [(owner[path], path) for path in order if path not in covered]
    if shared is not None:
        shared.update((unit_library[path], owner[path]) for path in covered
                      if unit_library[path] != owner[path])
    return keep, covered


def compile_flags(text, implicit=()):
    """A library's flags as the build wrote them (one property a line, a list each, its folders
    first) as its compile command has them: each value once, where it first comes, and no folder
    that the compiler searches anyway (implicit)."""
    lines = []
    for number, line in enumerate(text.splitlines()):
        values = []
        for value in line.split(";"):
            if value not in values and not (number == 0 and value in implicit):
                values.append(value)
        lines.append(values)
    return lines


def main(argv):
    if len(argv) >= 3 and argv[0] == "units" and argv[1] == "--from":
        entries = []
        with open(argv[2], encoding="utf-8") as f:
            for line in f:
                fields = line.rstrip("\n").split("\t")
                if len(fields) == 3:
                    entries.append(tuple(fields))
        shared = set()
        keep, covered = units(entries, shared=shared)
        if len(argv) >= 5 and argv[3] == "--shared":
            with open(argv[4], "w", encoding="utf-8") as f:
                for pair in sorted(shared):
                    f.write("%s\t%s\n" % pair)
        kinds = {kind for kind, _, _ in entries}
        by_source = sum(1 for start in covered.values() if not start.endswith(".h"))
        owners = {path: library for kind, library, path in entries if kind == "header"}
        libraries = {path: library for kind, library, path in entries if kind != "flags"}
        across = sum(1 for path, start in covered.items() if libraries[start] != owners[path])
        for library, path in keep:
            print("%s\t%s" % (library, path))
        headers = len(keep) + len(covered)
        print("header_check.py: %d headers: %d in units of their own, %d first in another header's unit, "
              "%d first in a library unit%s; %d of them in another library's unit of the same flags"
              % (headers, len(keep), len(covered) - by_source, by_source,
                 "" if "source" in kinds else " (none listed)", across), file=sys.stderr)
        return 0
    if len(argv) >= 3 and argv[0] == "same-flags":
        # same-flags PAIRS FOLDER [IMPLICIT_FOLDER...]: every listed pair's flags, as the build
        # wrote them to FOLDER/LIBRARY.txt, are the same.
        differ = []
        with open(argv[1], encoding="utf-8") as f:
            pairs = [line.rstrip("\n").split("\t") for line in f if line.strip()]
        for one, other in pairs:
            flags = []
            for library in (one, other):
                with open(os.path.join(argv[2], library + ".txt"), encoding="utf-8") as f:
                    flags.append(compile_flags(f.read(), argv[3:]))
            if flags[0] != flags[1]:
                differ.append("%s and %s" % (one, other))
        if differ:
            print("header_check.py: these libraries' units check each other's headers, but their flags "
                  "differ, which their keys (cmake/LumetraHeaderCheck.cmake) did not tell apart: "
                  + ", ".join(differ), file=sys.stderr)
            return 1
        return 0
    if len(argv) >= 2 and argv[0] == "first":
        for path in argv[1:]:
            found = first_include(os.path.abspath(path))
            print("%s\t%s" % (path, os.path.relpath(found, ROOT) if found else "(none)"))
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
