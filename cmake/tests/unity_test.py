#!/usr/bin/env python3
"""The unity classifier's own test (ctest: unity_classifier): small files, sealed or not, and
what sealing makes of them."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import unity  # noqa: E402

SEALED = """// A comment with namespace { and } in it.
#include <string>
#if defined(X)
#include "x.h"
#endif
namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {
const char* text = "}";
const char brace = '{';
const char* raw = R"x(} namespace { )x";
constexpr long big = 1'000'000;
struct S { int f() { return 1; } };
}} // namespace
} // namespace lumetra::testing
"""


class Classify(unittest.TestCase):
    def classify(self, text):
        with tempfile.NamedTemporaryFile("w", suffix=".cpp", delete=False) as f:
            f.write(text)
        try:
            return unity.classify(f.name)[2]
        finally:
            os.unlink(f.name)

    def test_a_file_with_everything_in_its_unit_namespace_is_sealed(self):
        self.assertEqual(self.classify(SEALED), [])
        # Two blocks, each sealed.
        self.assertEqual(self.classify(SEALED + SEALED.split("#endif\n")[1]), [])

    def test_anything_outside_the_unit_namespace_unseals_the_file(self):
        cases = {
            "a static function": "static int helper() { return 1; }\n",
            "a using directive": "using namespace std;\n",
            "a declaration in a named namespace": "namespace lumetra { int value = 1; }\n",
            "a macro": "#define CHECK(x) x\n",
            "an undefined macro": "#undef CHECK\n",
            "a pragma": "#pragma GCC diagnostic ignored \"-Wunused\"\n",
            "an inline namespace": "namespace lumetra { inline namespace v1 { } }\n",
            "a plain anonymous namespace": "namespace { int n = 1; }\n",
            "a unit namespace with something after it": "namespace { namespace LUMETRA_UNIT { } int n; }\n",
            "something before the unit namespace": "namespace { int n; namespace LUMETRA_UNIT { } }\n",
        }
        for name, extra in cases.items():
            with self.subTest(name):
                self.assertNotEqual(self.classify(SEALED + extra), [], extra)
                self.assertNotEqual(self.classify(extra + SEALED), [], extra)

    def test_a_file_without_an_anonymous_namespace_or_unclosed_is_not_sealed(self):
        self.assertEqual(self.classify("#include <x>\n"), ["no anonymous namespace"])
        self.assertNotEqual(self.classify("namespace { namespace LUMETRA_UNIT {\n"), [])

    def test_continued_preprocessor_lines_and_literals_do_not_open_blocks(self):
        text = '#include "a.h" \\\n  // namespace {\n' + SEALED.replace(
            "struct S", 'const char* s = "\\" namespace { "; const char q = \'\\\'\';\nstruct S')
        self.assertEqual(self.classify(text), [])


class Seal(unittest.TestCase):
    def test_sealing_wraps_each_anonymous_namespace_and_refuses_other_files(self):
        plain = ("namespace lumetra {\nnamespace {\nint a = 1;\n} // namespace\n}\n"
                 "namespace lumetra {\nnamespace {\nint b = 2;\n}\n}\n")
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "t.cpp")
            with open(path, "w") as f:
                f.write(plain)
            self.assertTrue(unity.seal(path))
            with open(path) as f:
                sealed = f.read()
            self.assertEqual(sealed, plain.replace("namespace {\n", "namespace { namespace LUMETRA_UNIT {\n")
                             .replace("} // namespace", "}} // namespace").replace("2;\n}", "2;\n}}"))
            self.assertEqual(unity.classify(path)[2], [])
            self.assertFalse(unity.seal(path))  # already sealed
            with open(path, "w") as f:
                f.write(plain + "static int c;\n")
            self.assertFalse(unity.seal(path))
            with open(path) as f:
                self.assertEqual(f.read(), plain + "static int c;\n")


class Shadowing(unittest.TestCase):
    def test_a_test_header_declaring_a_real_name_in_a_namespace_of_its_own_shadows_it(self):
        files = {
            "ui/UDialog.h": "namespace lumetra {\nclass UDialog {\n};\n}\n",
            "ui/Other.h": "namespace lumetra::raster {\nclass PixelMap {\n};\n}\n",
            "a/tests/StandIn.h": "namespace lumetra::testing {\nclass UDialog : public Base {\n};\n}\n",
            "b/tests/Macro.h": "namespace lumetra::testing {\nKIND(UDialog, document)\n}\n",
            "c/tests/Forward.h": "namespace lumetra {\nclass UDialog;\n}\nnamespace lumetra::raster {\nclass PixelMap;\n}\n",
            "d/tests/Template.h": "namespace lumetra::testing {\ntemplate <class UDialog, class PixelMap> void f();\n}\n",
            "e/tests/Unrelated.h": "namespace lumetra::testing {\nclass Scene {\n};\n}\n",
            "f/tests/UsesStandIn.h": '#include "a/tests/StandIn.h"\n',
            "f/tests/OneTest.cpp": '#include "f/tests/UsesStandIn.h"\nnamespace lumetra {\nnamespace { namespace LUMETRA_UNIT {\n}}\n}\n',
            "f/tests/OtherTest.cpp": '#include "e/tests/Unrelated.h"\nnamespace lumetra {\nnamespace { namespace LUMETRA_UNIT {\n}}\n}\n',
        }
        # A clone in a folder named "tests" has every path under it: its real headers are still
        # not the tests'.
        for clone in ("clone", "tests"):
            with self.subTest(clone=clone), tempfile.TemporaryDirectory() as top:
                root = os.path.join(top, clone)
                for name, text in files.items():
                    path = os.path.join(root, name)
                    os.makedirs(os.path.dirname(path), exist_ok=True)
                    with open(path, "w") as f:
                        f.write(text)
                found = {os.path.relpath(p, root) for p in unity.shadowing_headers(root)}
                self.assertEqual(found, {"a/tests/StandIn.h", "b/tests/Macro.h"})
                shadowing = unity.shadowing_headers(root)
                cache = {}
                keys = {name: sorted(os.path.relpath(h, root) for h in unity.closure(os.path.join(root, name), root, cache) & shadowing)
                        for name in ("f/tests/OneTest.cpp", "f/tests/OtherTest.cpp")}
                self.assertEqual(keys, {"f/tests/OneTest.cpp": ["a/tests/StandIn.h"], "f/tests/OtherTest.cpp": []})


if __name__ == "__main__":
    unittest.main()
