#!/usr/bin/env python3
"""cmake/shared_binding.py's own cases, on small programs linked as the shared tree links its
libraries: what a library that binds its own functions changes when a program defines one too,
and that the check finds it.

    shared_binding_test.py C_COMPILER"""
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import shared_binding  # noqa: E402

compiler = sys.argv[1]
failures = []


def expect(condition, what):
    if not condition:
        failures.append(what)


def link(folder, out, source, *options):
    path = os.path.join(folder, out + ".c")
    with open(path, "w") as f:
        f.write(source)
    subprocess.run([compiler, "-fPIC", "-fuse-ld=lld", *options, "-o", os.path.join(folder, out), path],
                   check=True)


LIBRARY = """
int answer(void) { return 1; }
__attribute__((weak)) int shared_inline(void) { return 10; }
int ask(void) { return answer() + shared_inline(); }
"""
with tempfile.TemporaryDirectory() as folder:
    lib = os.path.join(folder, "lib")
    os.mkdir(lib)
    link(lib, "libone.so", LIBRARY, "-shared", "-Wl,-Bsymbolic-non-weak-functions")
    link(lib, "libother.so", "int answer(void) { return 3; }\n", "-shared")
    main = "int ask(void);\n%s\nint main(void) { return ask(); }\n"
    link(folder, "plain", main % "", "-no-pie", "-L" + lib, "-lone", "-Wl,-rpath," + lib)
    link(folder, "replaces", main % "int answer(void) { return 2; }", "-no-pie", "-L" + lib, "-lone",
         "-Wl,-rpath," + lib)
    link(folder, "inline", main % "int shared_inline(void) { return 20; }", "-no-pie", "-L" + lib, "-lone",
         "-Wl,-rpath," + lib)
    link(folder, "both", main % "", "-no-pie", "-L" + lib, "-Wl,--no-as-needed", "-lone", "-lother",
         "-Wl,-rpath," + lib)

    def status(program):
        return subprocess.run([os.path.join(folder, program)]).returncode

    # The fault the check guards against: the program's own answer() is no longer the one the
    # library calls, where a weak (inline) function is still the process's one definition.
    expect(status("plain") == 11, "a library calls its own functions")
    expect(status("replaces") == 11, "a library binding its own ignores the program's replacement")
    expect(status("inline") == 21, "a weak function stays the process's first definition")

    programs, libraries = shared_binding.tree_files(folder, lib)
    expect(sorted(libraries) == ["libone.so", "libother.so"], "the libraries of the folder are read")
    expect(len(programs) == 4, "every program of the tree is read")
    found = shared_binding.problems(programs, libraries)
    replaced = [line for line in found if line.startswith("answer:") and "/replaces defines" in line]
    doubled = [line for line in found if "defined by libone.so and libother.so" in line]
    expect(len(replaced) == 1, "a program that defines a library's function is named: %s" % found)
    expect(len(doubled) == 1 and "/both" in doubled[0], "two loaded libraries defining one function are named")
    expect(not any("/plain" in line or "/inline" in line or "shared_inline" in line for line in found),
           "programs that replace nothing, or only a weak function, pass: %s" % found)
    expect(shared_binding.main(["", "check", folder, lib]) == 1, "the check fails the tree")
    os.remove(os.path.join(folder, "replaces"))
    os.remove(os.path.join(folder, "both"))
    expect(shared_binding.main(["", "check", folder, lib]) == 0, "the check passes a tree without them")

for failure in failures:
    print("FAILED:", failure)
sys.exit(1 if failures else 0)
