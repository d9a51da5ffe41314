#!/usr/bin/env python3
"""That an optimised program is linked as cmake/LumetraProgramLayout.cmake says.

    program_layout_test.py PROGRAM ORDER_FILE PACKED

- The functions of ORDER_FILE that the program has lie side by side at the start of its code:
  no other function of the program sits between them, but for a few the linker places there
  itself (the C runtime's start, the program's static initialisers).
- With PACKED 1, its relative relocations are packed (DT_RELR), none is left in its RELA table,
  and it asks for glibc's GLIBC_ABI_DT_RELR version, without which the loader refuses it.
- It stays position independent.
"""
import re
import subprocess
import sys


def readelf(*arguments):
    return subprocess.run(["readelf", "-W", *arguments], check=True, capture_output=True, text=True).stdout


def main():
    program, order_file, packed = sys.argv[1], sys.argv[2], sys.argv[3] == "1"
    failures = []
    dynamic = readelf("-d", program)
    if "PIE" not in dynamic:
        failures.append("the program is not position independent")
    if packed:
        if not re.search(r"\(RELR\)", dynamic):
            failures.append("no packed relative relocations (DT_RELR)")
        if "R_X86_64_RELATIVE" in readelf("-r", program).split("Relocation section '.relr.dyn'")[0]:
            failures.append("relative relocations left in the RELA table")
        if "GLIBC_ABI_DT_RELR" not in readelf("-V", program):
            failures.append("no GLIBC_ABI_DT_RELR version need: glibc would refuse to start it")

    text = re.search(r"\s\.text\s+PROGBITS\s+([0-9a-f]+)\s+[0-9a-f]+\s+([0-9a-f]+)", readelf("-S", program))
    text_start, text_end = int(text.group(1), 16), int(text.group(1), 16) + int(text.group(2), 16)
    listed = set(line.strip() for line in open(order_file) if line.strip())
    functions = []  # (address, size, name) of the code in .text
    for line in subprocess.run(["nm", "-S", "--defined-only", program], check=True, capture_output=True,
                               text=True).stdout.splitlines():
        fields = line.split()
        if len(fields) == 4 and fields[2] in "tTwW":
            address = int(fields[0], 16)
            if text_start <= address < text_end and int(fields[1], 16) > 0:
                functions.append((address, int(fields[1], 16), fields[3]))
    functions.sort()
    ordered = [f for f in functions if f[2] in listed]
    if len(ordered) < len(listed) // 4:
        failures.append(f"only {len(ordered)} of the {len(listed)} listed functions are in the program")
    elif ordered:
        block_end = ordered[-1][0]
        strays = [f for f in functions if f[0] < block_end and f[2] not in listed]
        # Sections the linker orders itself (.text.startup, .text.hot, the C runtime's), and
        # functions with a listed function's code under another name.
        stray_bytes = sum(f[1] for f in strays)
        listed_bytes = sum(f[1] for f in ordered)
        if stray_bytes > listed_bytes // 10:
            failures.append(f"{len(strays)} unlisted functions ({stray_bytes} bytes) among the {len(ordered)} listed "
                            f"({listed_bytes} bytes), e.g. {', '.join(f[2] for f in strays[:5])}")
        if ordered[0][0] - text_start > 256 * 1024:
            failures.append(f"the listed functions begin {ordered[0][0] - text_start} bytes into the code")
    for failure in failures:
        print(f"{program}: {failure}")
    if not failures:
        print(f"{program}: {len(ordered)} listed functions first in its code; relocations "
              f"{'packed' if packed else 'not packed'}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
