#!/usr/bin/env python3
"""The check that a shared test program's tests run each of its cases once (ctest: test_cases_check)."""
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import test_cases  # noqa: E402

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


if __name__ == "__main__":
    unittest.main()
