#!/usr/bin/env python3
"""The cases of a shared test program (lumetra_test_program): each test that runs in it selects its
own cases by a filter of the suites its files declare, and together they must run every case the
program holds, each exactly once. Its files, which were each some other program's, must also be
able to share one: no two may define one class or inline function outside anonymous namespaces
(one program would hold two definitions, which the linker does not compare), and none may replace
the allocator for the others.

    test_cases.py check PROGRAM NAME=FILTER... [--sources FILE...]
        lists PROGRAM's cases (--gtest_list_tests) and fails, naming them, on a case no filter
        selects, a case two filters select, a filter that selects nothing, or files that cannot
        share a program."""
import itertools
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import unity_batches  # noqa: E402

# A replacement of the global allocator: a definition at the start of a line (a class's own is indented).
ALLOCATOR = re.compile(r"^void\s*\*?\s*operator\s+(new|delete)\b[^;]*\{", re.M)


def pattern(glob):
    """A GoogleTest filter pattern ('*' any run, '?' one character) as a regular expression."""
    return re.compile("".join(".*" if c == "*" else "." if c == "?" else re.escape(c) for c in glob) + r"\Z")


def selects(filter_text, name):
    """Whether a filter (positive patterns, then after '-' the negative ones) selects the case."""
    positive, _, negative = filter_text.partition("-")
    if not any(pattern(p).match(name) for p in (positive or "*").split(":") if p):
        return False
    return not any(pattern(p).match(name) for p in negative.split(":") if p)


def listed_cases(text):
    """The full names of the cases in --gtest_list_tests output."""
    cases = []
    suite = None
    for line in text.splitlines():
        if not line.strip():
            continue
        if not line.startswith(" "):
            suite = line.split("#")[0].strip()
        elif suite:
            cases.append(suite + line.split("#")[0].strip())
    return cases


def problems(cases, filters):
    """What keeps the filters from running every case once: a list of messages."""
    found = []
    chosen = {name: 0 for name in filters}
    for case in cases:
        owners = [name for name, text in filters.items() if selects(text, case)]
        for owner in owners:
            chosen[owner] += 1
        if not owners:
            found.append("%s: no test runs it" % case)
        elif len(owners) > 1:
            found.append("%s: run by %s" % (case, " and ".join(owners)))
    found += ["%s: selects no case" % name for name, count in chosen.items() if count == 0]
    return found


def sharing_problems(files):
    """Why these files cannot be one program's: a list of messages."""
    found = []
    external = {}
    for path in files:
        with open(path, encoding="utf-8", errors="replace") as f:
            if ALLOCATOR.search(f.read()):
                found.append("%s: replaces the allocator of every file it shares a program with" % path)
        external[path] = unity_batches.analyse(path)[4]
    for a, b in itertools.combinations(sorted(external), 2):
        both = external[a] & external[b]
        if both:
            found.append("%s and %s both define %s" % (a, b, " ".join(sorted(both))))
    return found


def main(argv):
    if len(argv) < 3 or argv[0] != "check":
        sys.exit(__doc__)
    program = argv[1]
    sources = []
    if "--sources" in argv:
        at = argv.index("--sources")
        argv, sources = argv[:at], argv[at + 1:]
    filters = {}
    for item in argv[2:]:
        name, _, text = item.partition("=")
        filters[name] = text
    listing = subprocess.run([program, "--gtest_list_tests"], capture_output=True, text=True)
    if listing.returncode != 0:
        sys.exit("test_cases: %s --gtest_list_tests failed (%d):\n%s" % (program, listing.returncode, listing.stderr))
    cases = listed_cases(listing.stdout)
    found = problems(cases, filters) + sharing_problems(sources)
    for message in found:
        print(message, file=sys.stderr)
    if found:
        return 1
    print("test_cases: %d cases, each run by one of %d tests" % (len(cases), len(filters)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
