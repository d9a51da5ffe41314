#!/usr/bin/env python3
"""The header check's choice of units (ctest: header_check_units): a header goes without a unit of its
own only where another unit compiles it first with its library's flags."""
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
    def choose(self, files, headers, sources=()):
        """headers and sources: (library, name) pairs; returns the names that keep a unit and what
        compiles each of the others first."""
        with tempfile.TemporaryDirectory() as root:
            write(root, files)
            entries = [("header", library, os.path.join(root, name)) for library, name in headers]
            entries += [("source", library, os.path.join(root, name)) for library, name in sources]
            keep, covered = header_check.units(entries, root)
            return ([os.path.relpath(path, root) for _, path in keep],
                    {os.path.relpath(k, root): os.path.relpath(v, root) for k, v in covered.items()})

    def test_a_header_begun_with_by_another_of_its_library_goes_in_that_unit_along_the_chain(self):
        files = {"a/Top.h": '#pragma once\n#include "a/Mid.h"\n', "a/Mid.h": '#include "a/Base.h"\n',
                 "a/Base.h": "#include <string>\n", "a/Alone.h": '#include <map>\n#include "a/Base.h"\n'}
        keep, covered = self.choose(files, [("a", "a/Alone.h"), ("a", "a/Base.h"), ("a", "a/Mid.h"),
                                            ("a", "a/Top.h")])
        self.assertEqual(keep, ["a/Alone.h", "a/Top.h"])
        self.assertEqual(covered, {"a/Mid.h": "a/Top.h", "a/Base.h": "a/Top.h"})

    def test_another_librarys_flags_do_not_check_a_header(self):
        # b's header begins with a's: compiled with b's folders and definitions it could pass
        # where a's would fail, so a's header keeps its unit, and the chain stops there.
        files = {"b/User.h": '#include "a/Used.h"\n', "a/Used.h": '#include "a/Deeper.h"\n', "a/Deeper.h": ""}
        keep, covered = self.choose(files, [("a", "a/Used.h"), ("a", "a/Deeper.h"), ("b", "b/User.h")])
        self.assertEqual(keep, ["a/Used.h", "b/User.h"])
        self.assertEqual(covered, {"a/Deeper.h": "a/Used.h"})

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


if __name__ == "__main__":
    unittest.main()
