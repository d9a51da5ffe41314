#!/usr/bin/env python3
"""Checks that the shared tree's libraries may bind their own non-inline functions themselves.

    cmake/shared_binding.py check BUILD_DIR LIBRARY_DIR

A library linked with -Bsymbolic-non-weak-functions calls its own non-weak functions and takes
their addresses without asking the loader. That changes nothing while each such function has
one definition in a process; it does change what a library reaches when a program defines the
same function (a test double, a replaced allocator entry) or when two libraries both define it.
This fails, naming them, when any program of BUILD_DIR defines a function that a library of
LIBRARY_DIR defines non-weak, or when two of those libraries define one non-weak function.
(A program exports only what a shared library it links defines or uses, so its dynamic symbol
table holds every such definition.)"""
import mmap
import os
import struct
import sys

ET_EXEC, ET_DYN = 2, 3
SHT_DYNAMIC, SHT_DYNSYM = 6, 11
DT_NEEDED = 1
STB_GLOBAL = 1
STT_FUNC = 2


def elf_type(path):
    try:
        with open(path, "rb") as f:
            head = f.read(18)
    except OSError:
        return None
    if len(head) < 18 or head[:4] != b"\x7fELF" or head[4] != 2 or head[5] != 1:
        return None
    return struct.unpack_from("<H", head, 16)[0]


def read_elf(path):
    """The functions the file's dynamic symbol table defines ({name: binding}) and the names of
    the libraries it needs."""
    functions, needed = {}, []
    with open(path, "rb") as f, mmap.mmap(f.fileno(), 0, access=mmap.ACCESS_READ) as m:
        shoff, = struct.unpack_from("<Q", m, 0x28)
        shentsize, shnum = struct.unpack_from("<HH", m, 0x3A)
        sections = [struct.unpack_from("<IIQQQQIIQQ", m, shoff + i * shentsize) for i in range(shnum)]

        def string(table, at):
            start = sections[table][4] + at
            return m[start:m.find(b"\0", start)].decode()

        for _, kind, _, _, offset, size, link, _, _, entsize in sections:
            if kind == SHT_DYNSYM:
                for at in range(offset + entsize, offset + size, entsize):
                    name, info, _, shndx = struct.unpack_from("<IBBH", m, at)
                    if shndx != 0 and info & 0xF == STT_FUNC:
                        functions[string(link, name)] = info >> 4
            elif kind == SHT_DYNAMIC:
                for at in range(offset, offset + size, 16):
                    tag, value = struct.unpack_from("<qQ", m, at)
                    if tag == DT_NEEDED:
                        needed.append(string(link, value))
    return functions, needed


def problems(programs, libraries):
    """What binding its own would change in each program's process: libraries is {file name:
    path} of the project's shared libraries, each program loads those it needs, transitively."""
    read = {}

    def of(path):
        if path not in read:
            read[path] = read_elf(path)
        return read[path]

    found = set()
    for program in programs:
        functions, needed = of(program)
        loaded, queue = [], list(needed)
        while queue:
            name = queue.pop(0)
            if name in libraries and name not in loaded:
                loaded.append(name)
                queue.extend(of(libraries[name])[1])
        owner = {}
        for name in loaded:
            for function, binding in of(libraries[name])[0].items():
                if binding != STB_GLOBAL:
                    continue
                if function in owner and owner[function] != name:
                    found.add(f"{function}: defined by {owner[function]} and {name}, both loaded by {program}")
                owner.setdefault(function, name)
        for function in functions:
            if function in owner:
                found.add(f"{function}: {program} defines what {owner[function]} binds to its own")
    return sorted(found)


def tree_files(build, library_dir):
    programs, libraries = [], {}
    library_dir = os.path.realpath(library_dir)
    for root, dirs, files in os.walk(build):
        dirs[:] = [d for d in dirs if d not in ("CMakeFiles", "Testing")]
        for file in files:
            path = os.path.join(root, file)
            if os.path.islink(path):
                continue
            kind = elf_type(path)
            if kind == ET_EXEC:
                programs.append(path)
            elif kind == ET_DYN and os.path.realpath(root) == library_dir and file.startswith("lib"):
                libraries[file] = path
    return sorted(programs), libraries


def main(argv):
    if len(argv) != 4 or argv[1] != "check":
        print(__doc__, file=sys.stderr)
        return 2
    programs, libraries = tree_files(argv[2], argv[3])
    if not libraries:
        print(f"shared_binding: no libraries in {argv[3]}", file=sys.stderr)
        return 1
    found = problems(programs, libraries)
    for line in found:
        print(line)
    if found:
        print(f"shared_binding: {len(found)} functions a library would no longer share with the process "
              "(-DLUMETRA_SHARED_LIBRARY_LINK_OPTIONS= links them as before)", file=sys.stderr)
        return 1
    print(f"shared_binding: {len(libraries)} libraries, {len(programs)} programs: each non-weak function has one definition")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
