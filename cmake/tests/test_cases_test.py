#!/usr/bin/env python3
"""The check that a shared test program's tests run each of its cases once (ctest: test_cases_check)."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import test_cases  # noqa: E402
from tree_files import write  # noqa: E402

# A suite's filter as lumetra_test_filter writes it.
def suite(name):
    return "%s.*:%s/*:*/%s.*:*/%s/*" % (name, name, name, name)


LISTING = """AppQuit.
  CtrlQQuits
  CtrlQAsks/Save  # GetParam() = 24-byte object <60-6C>
Ways/AppCloseWay.
  TheCloseBoxAsks/CtrlW  # GetParam() = false
Sizes/0.  # TypeParam = int
  Holds
AppQuitAnswer.
  Kept
"""


class Check(unittest.TestCase):
    def test_the_listing_gives_full_names(self):
        self.assertEqual(test_cases.listed_cases(LISTING),
                         ["AppQuit.CtrlQQuits", "AppQuit.CtrlQAsks/Save", "Ways/AppCloseWay.TheCloseBoxAsks/CtrlW",
                          "Sizes/0.Holds", "AppQuitAnswer.Kept"])

    def test_a_suites_filter_selects_its_plain_parameterised_and_typed_cases_only(self):
        cases = {
            "plain": ("AppQuit", "AppQuit.CtrlQQuits", True),
            "a parameter": ("AppQuit", "AppQuit.CtrlQAsks/Save", True),
            "an instantiation's prefix": ("AppCloseWay", "Ways/AppCloseWay.TheCloseBoxAsks/CtrlW", True),
            "a type's index": ("Sizes", "Sizes/0.Holds", True),
            "a suite it begins": ("AppQuit", "AppQuitAnswer.Kept", False),
            "a suite that ends with it": ("Quit", "AppQuit.CtrlQQuits", False),
            "a prefix that ends with it": ("Ways", "MoreWays/AppCloseWay.X", False),
        }
        for label, (name, case, expected) in cases.items():
            with self.subTest(label):
                self.assertEqual(test_cases.selects(suite(name), case), expected)

    def test_negative_patterns_and_single_characters(self):
        self.assertTrue(test_cases.selects("A?.*", "AB.x"))
        self.assertFalse(test_cases.selects("A?.*", "ABC.x"))
        self.assertFalse(test_cases.selects("A*-AB.*", "AB.x"))
        self.assertTrue(test_cases.selects("-AB.*", "AC.x"))

    def test_every_case_run_once_passes_and_each_fault_is_named(self):
        cases = test_cases.listed_cases(LISTING)
        whole = {"quit": suite("AppQuit") + ":" + suite("AppQuitAnswer"), "close": suite("AppCloseWay"),
                 "sizes": suite("Sizes")}
        self.assertEqual(test_cases.problems(cases, whole), [])
        faults = {
            "a case no test runs": (dict(whole, sizes="Other.*"),
                                    ["Sizes/0.Holds: no test runs it", "sizes: selects no case"]),
            "a case two tests run": (dict(whole, again=suite("AppQuitAnswer")),
                                     ["AppQuitAnswer.Kept: run by quit and again"]),
        }
        for label, (filters, expected) in faults.items():
            with self.subTest(label):
                self.assertEqual(test_cases.problems(cases, filters), expected)


SEALED = """#include <gtest/gtest.h>
namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {
struct Helper { int a; };
TEST(%s, Holds) { EXPECT_EQ(Helper{1}.a, 1); }
}} // namespace
} // namespace lumetra::testing
"""


class Sharing(unittest.TestCase):
    def problems(self, files):
        with tempfile.TemporaryDirectory() as root:
            write(root, files)
            found = test_cases.sharing_problems([os.path.join(root, name) for name in sorted(files)])
            return [message.replace(root + os.sep, "") for message in found]

    def test_files_that_can_share_a_program_pass_and_those_that_cannot_are_named(self):
        scene = "namespace lumetra::testing {\nstruct %s { int a = 0; };\nint %s() { return 1; }\n}\n"
        cases = {
            "sealed files that declare the same names": (
                {"a/ATest.cpp": SEALED % "A", "a/BTest.cpp": SEALED % "B"}, []),
            "scenes of names of their own": (
                {"a/AScene.cpp": scene % ("ASceneState", "makeA"), "a/BScene.cpp": scene % ("BSceneState", "makeB")},
                []),
            "two scenes that declare one class": (
                {"a/AScene.cpp": scene % ("SceneState", "makeA"), "a/BScene.cpp": scene % ("SceneState", "makeB")},
                ["a/AScene.cpp and a/BScene.cpp both define SceneState"]),
            "a scene and a sealed file that declare one class": (
                {"a/AScene.cpp": scene % ("Helper", "makeA"), "a/BTest.cpp": SEALED % "B"}, []),
            "one header's function named by a using-declaration in both": (
                {"a/ATest.cpp": "#include \"a/S.h\"\nusing lumetra::testing::sixteenChannels;\n",
                 "a/BTest.cpp": "#include \"a/S.h\"\nusing lumetra::testing::sixteenChannels;\n"}, []),
            "a class declared, not defined, in both": (
                {"a/AScene.cpp": "namespace lumetra { class PMixer; }\n", "a/BScene.cpp": "namespace lumetra { class PMixer; }\n"},
                []),
            "two scenes that define one inline function": (
                {"a/AScene.cpp": "namespace lumetra::testing {\ninline int size() { return 1; }\n}\n",
                 "a/BScene.cpp": "namespace lumetra::testing {\ninline int size() { return 2; }\n}\n"},
                ["a/AScene.cpp and a/BScene.cpp both define size"]),
            "constants of one name": (
                {"a/AScene.cpp": "constexpr int kRate = 1;\n", "a/BScene.cpp": "constexpr int kRate = 2;\n"}, []),
            "a class's own allocator": (
                {"a/Pool.cpp": "struct Pool {\n    void* operator new(unsigned long n) { return nullptr; }\n};\n"}, []),
            "the program's allocator replaced": (
                {"a/Count.cpp": "#include <cstdlib>\nvoid* operator new(std::size_t n)\n{\n    return std::malloc(n);\n}\n"},
                ["a/Count.cpp: replaces the allocator of every file it shares a program with"]),
        }
        for label, (files, expected) in cases.items():
            with self.subTest(label):
                self.assertEqual(self.problems(files), expected)


if __name__ == "__main__":
    unittest.main()
