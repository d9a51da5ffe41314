#!/usr/bin/env python3
"""The header check's choice of units (ctest: header_check_units): a header goes without a unit of its
own only where another unit compiles it first with its library's flags."""
import contextlib
import io
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import header_check  # noqa: E402
from tree_files import write  # noqa: E402


class FirstInclude(unittest.TestCase):
    def first(self, text, others=None):
        with tempfile.TemporaryDirectory() as root:
            write(root, dict({"lib/A.h": "", "lib/sub/B.h": "", "other/C.h": ""}, **(others or {}),
                             **{"lib/File.h": text}))
            found = header_check.first_include(os.path.join(root, "lib/File.h"), root)
            return os.path.relpath(found, root) if found else None

    def test_the_file_it_begins_with(self):
        cases = {
            "at the top": ('#include "lib/A.h"\nint x;\n', "lib/A.h"),
            "after #pragma once": ('#pragma once\n\n#include "lib/A.h"\n', "lib/A.h"),
            "inside the guard": ('#ifndef FILE_H\n#define FILE_H\n#include "lib/A.h"\n#endif\n', "lib/A.h"),
            "after comments": ('// a file\n/* of\n   lines */\n#pragma once // once\n  #  include "lib/A.h"\n',
                               "lib/A.h"),
            "beside the file first": ('#include "sub/B.h"\n', "lib/sub/B.h"),
            "from the source root": ('#include "other/C.h"\n', "other/C.h"),
        }
        for name, (text, expected) in cases.items():
            with self.subTest(name):
                self.assertEqual(self.first(text), expected)

    def test_nothing_where_something_else_comes_first(self):
        cases = {
            "a standard header": '#include <vector>\n#include "lib/A.h"\n',
            "a macro defined first": '#pragma once\n#define WITH_FEATURE 1\n#include "lib/A.h"\n',
            "a guard that defines another name": '#ifndef FILE_H\n#define OTHER_H\n#include "lib/A.h"\n#endif\n',
            "a conditional include": '#pragma once\n#ifdef LINUX\n#include "lib/A.h"\n#endif\n',
            "a declaration first": 'struct Early;\n#include "lib/A.h"\n',
            "a continued line": '#pragma once \\\n\n#include "lib/A.h"\n',
            "a file that does not exist": '#include "lib/Missing.h"\n',
            "an empty file": "// nothing\n",
        }
        for name, text in cases.items():
            with self.subTest(name):
                self.assertIsNone(self.first(text))


class Units(unittest.TestCase):
    def choose(self, files, headers, sources=(), keys=None, shared=None):
        """headers and sources: (library, name) pairs; keys: {library: key of its flags}; returns
        the names that keep a unit and what compiles each of the others first."""
        with tempfile.TemporaryDirectory() as root:
            write(root, files)
            entries = [("header", library, os.path.join(root, name)) for library, name in headers]
            entries += [("source", library, os.path.join(root, name)) for library, name in sources]
            entries += [("flags", library, key) for library, key in (keys or {}).items()]
            keep, covered = header_check.units(entries, root, shared)
            return ([os.path.relpath(path, root) for _, path in keep],
                    {os.path.relpath(k, root): os.path.relpath(v, root) for k, v in covered.items()})

    def test_a_header_begun_with_by_another_of_its_library_goes_in_that_unit_along_the_chain(self):
        files = {"a/Top.h": '#pragma once\n#include "a/Mid.h"\n', "a/Mid.h": '#include "a/Base.h"\n',
                 "a/Base.h": "#include <string>\n", "a/Alone.h": '#include <map>\n#include "a/Base.h"\n'}
        keep, covered = self.choose(files, [("a", "a/Alone.h"), ("a", "a/Base.h"), ("a", "a/Mid.h"),
                                            ("a", "a/Top.h")])
        self.assertEqual(keep, ["a/Alone.h", "a/Top.h"])
        self.assertEqual(covered, {"a/Mid.h": "a/Top.h", "a/Base.h": "a/Top.h"})

    def test_another_librarys_unit_checks_a_header_only_with_the_same_flags(self):
        # b's header begins with a's, which begins with c's. Compiled with other folders and
        # definitions a header could pass where its own library's would fail, so another
        # library's unit checks it only where their keys are the same, and the chain stops at
        # the first header of another key.
        files = {"b/User.h": '#include "a/Used.h"\n', "a/Used.h": '#include "a/Deeper.h"\n',
                 "a/Deeper.h": '#include "c/Base.h"\n', "c/Base.h": ""}
        headers = [("a", "a/Used.h"), ("a", "a/Deeper.h"), ("b", "b/User.h"), ("c", "c/Base.h")]
        cases = {
            "no keys": (None, ["a/Used.h", "b/User.h", "c/Base.h"], {"a/Deeper.h": "a/Used.h"}, set()),
            "keys that differ": ({"a": "1", "b": "2", "c": "3"}, ["a/Used.h", "b/User.h", "c/Base.h"],
                                 {"a/Deeper.h": "a/Used.h"}, set()),
            "only b's key": ({"b": "1"}, ["a/Used.h", "b/User.h", "c/Base.h"], {"a/Deeper.h": "a/Used.h"},
                             set()),
            "a and b alike": ({"a": "1", "b": "1", "c": "2"}, ["b/User.h", "c/Base.h"],
                              {"a/Used.h": "b/User.h", "a/Deeper.h": "b/User.h"}, {("b", "a")}),
            "a and c alike": ({"a": "1", "b": "2", "c": "1"}, ["a/Used.h", "b/User.h"],
                              {"a/Deeper.h": "a/Used.h", "c/Base.h": "a/Used.h"}, {("a", "c")}),
            "all alike": ({"a": "1", "b": "1", "c": "1"}, ["b/User.h"],
                          {"a/Used.h": "b/User.h", "a/Deeper.h": "b/User.h", "c/Base.h": "b/User.h"},
                          {("b", "a"), ("b", "c")}),
        }
        for name, (keys, kept, checked, pairs) in cases.items():
            with self.subTest(name):
                shared = set()
                keep, covered = self.choose(files, headers, keys=keys, shared=shared)
                self.assertEqual(keep, kept)
                self.assertEqual(covered, checked)
                self.assertEqual(shared, pairs)

    def test_another_librarys_file_compiled_alone_checks_a_header_of_the_same_flags(self):
        files = {"b/Foreign.cpp": '#include "a/Other.h"\n', "a/Other.h": '#include "a/Next.h"\n', "a/Next.h": ""}
        headers = [("a", "a/Other.h"), ("a", "a/Next.h")]
        keep, covered = self.choose(files, headers, [("b", "b/Foreign.cpp")], {"a": "k", "b": "k"})
        self.assertEqual(keep, [])
        self.assertEqual(covered, {"a/Other.h": "b/Foreign.cpp", "a/Next.h": "b/Foreign.cpp"})
        keep, covered = self.choose(files, headers, [("b", "b/Foreign.cpp")], {"a": "k", "b": "other"})
        self.assertEqual(keep, ["a/Other.h"])
        self.assertEqual(covered, {"a/Next.h": "a/Other.h"})

    def test_a_file_compiled_alone_checks_the_header_it_begins_with(self):
        files = {"a/Thing.cpp": '#include "a/Thing.h"\nint f() { return 1; }\n', "a/Thing.h": '#include "a/Kind.h"\n',
                 "a/Kind.h": "", "a/Late.cpp": '#include <vector>\n#include "a/Late.h"\n', "a/Late.h": "",
                 "b/Foreign.cpp": '#include "a/Other.h"\n', "a/Other.h": ""}
        headers = [("a", "a/Kind.h"), ("a", "a/Late.h"), ("a", "a/Other.h"), ("a", "a/Thing.h")]
        sources = [("a", "a/Thing.cpp"), ("a", "a/Late.cpp"), ("b", "b/Foreign.cpp")]
        keep, covered = self.choose(files, headers, sources)
        self.assertEqual(keep, ["a/Late.h", "a/Other.h"])
        self.assertEqual(covered, {"a/Thing.h": "a/Thing.cpp", "a/Kind.h": "a/Thing.cpp"})
        # A file that is not listed as compiled alone (a batched one) checks nothing.
        keep, covered = self.choose(files, headers)
        self.assertEqual(keep, ["a/Late.h", "a/Other.h", "a/Thing.h"])
        self.assertEqual(covered, {"a/Kind.h": "a/Thing.h"})

    def test_headers_that_begin_with_each_other_keep_one_unit(self):
        files = {"a/One.h": '#include "a/Two.h"\n', "a/Two.h": '#include "a/Three.h"\n',
                 "a/Three.h": '#include "a/One.h"\n'}
        keep, covered = self.choose(files, [("a", "a/One.h"), ("a", "a/Two.h"), ("a", "a/Three.h")])
        self.assertEqual(keep, ["a/One.h"])
        self.assertEqual(covered, {"a/Two.h": "a/One.h", "a/Three.h": "a/One.h"})

    def test_a_header_listed_twice_is_checked_with_its_first_librarys_flags(self):
        files = {"a/Shared.h": '#include "a/Dep.h"\n', "a/Dep.h": ""}
        keep, covered = self.choose(files, [("a", "a/Shared.h"), ("b", "a/Shared.h"), ("b", "a/Dep.h")])
        self.assertEqual(keep, ["a/Shared.h", "a/Dep.h"])
        self.assertEqual(covered, {})


class SameFlags(unittest.TestCase):
    def run_check(self, flags, pairs, implicit=()):
        with tempfile.TemporaryDirectory() as folder:
            for library, text in flags.items():
                with open(os.path.join(folder, library + ".txt"), "w", encoding="utf-8") as f:
                    f.write(text)
            pairs_file = os.path.join(folder, "pairs.txt")
            with open(pairs_file, "w", encoding="utf-8") as f:
                f.write("".join("%s\t%s\n" % pair for pair in pairs))
            with contextlib.redirect_stderr(io.StringIO()) as said:
                rc = header_check.main(["same-flags", pairs_file, folder] + list(implicit))
            return rc, said.getvalue()

    def test_flags_compare_as_the_compile_command_has_them(self):
        base = "/src;/usr/include/SDL2\n-DA\n-Wall\n1\n\n"
        cases = {
            "the same": ("/src;/usr/include/SDL2\n-DA\n-Wall\n1\n\n", 0),
            "a folder twice": ("/src;/src;/usr/include/SDL2;/src\n-DA\n-Wall\n1\n\n", 0),
            "an implicit folder": ("/src;/usr/include;/usr/include/SDL2\n-DA\n-Wall\n1\n\n", 0),
            "folders in another order": ("/usr/include/SDL2;/src\n-DA\n-Wall\n1\n\n", 1),
            "another folder": ("/src;/usr/include/SDL2;/usr/include/cairo\n-DA\n-Wall\n1\n\n", 1),
            "another definition": ("/src;/usr/include/SDL2\n-DA;-D_REENTRANT\n-Wall\n1\n\n", 1),
            "another option": ("/src;/usr/include/SDL2\n-DA\n-Wall;-pthread\n1\n\n", 1),
            "another kind of code": ("/src;/usr/include/SDL2\n-DA\n-Wall\n0\n\n", 1),
            # An implicit folder counts among the others' options: only folders are left out.
            "an implicit folder as a definition": ("/src;/usr/include/SDL2\n-DA;/usr/include\n-Wall\n1\n\n", 1),
        }
        for name, (other, expected) in cases.items():
            with self.subTest(name):
                rc, said = self.run_check({"one": base, "two": other}, [("one", "two")], ["/usr/include"])
                self.assertEqual(rc, expected)
                self.assertEqual("one and two" in said, expected == 1)

    def test_every_pair_that_differs_is_named(self):
        flags = {"a": "/src\n", "b": "/src\n", "c": "/other\n", "d": "/src;/x\n"}
        rc, said = self.run_check(flags, [("a", "b"), ("a", "c"), ("b", "d")])
        self.assertEqual(rc, 1)
        self.assertIn("a and c, b and d", said)
        self.assertNotIn("a and b", said)
        self.assertEqual(self.run_check(flags, [("a", "b")])[0], 0)
        self.assertEqual(self.run_check(flags, [])[0], 0)


if __name__ == "__main__":
    unittest.main()
