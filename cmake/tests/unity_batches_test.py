#!/usr/bin/env python3
"""The library batcher's own test (ctest: unity_batches): what a file keeps to itself, which
files must compile alone, and which files may share a unit."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import unity_batches  # noqa: E402
from tree_files import write  # noqa: E402


class OwnNames(unittest.TestCase):
    def own(self, text, headers=None):
        with tempfile.TemporaryDirectory() as root:
            write(root, dict(headers or {}, **{"lib/File.cpp": text}))
            path = os.path.join(root, "lib/File.cpp")
            own, _, _ = unity_batches.analyse_all([path], root)
            return own[path]

    def test_what_a_file_declares_for_itself_is_its_own(self):
        cases = {
            "a helper function": ("namespace lumetra { namespace {\nint helper(int a) { return a; }\n} }", {"helper"}),
            "a template": ("namespace {\ntemplate <typename T, int N = 2> T twice(T v) { return v * N; }\n}", {"twice"}),
            "variables": ("namespace { const std::array<int, 3> kTable = {1, 2, 3}; int a = 1, b{2}; }",
                          {"kTable", "a", "b"}),
            "a lambda": ("namespace { auto square = [](int x) { return x * x; }; }", {"square"}),
            "types and aliases": ("namespace { struct Row { int n; }; class Cell; using Rows = std::vector<Row>; "
                                  "typedef void (*Callback)(int); }", {"Row", "Cell", "Rows", "Callback"}),
            "an unscoped enum's enumerators": ("namespace { enum Kind { kOne = 1, kTwo, kThree }; }",
                                               {"Kind", "kOne", "kTwo", "kThree"}),
            "a scoped enum": ("namespace { enum class Mode : int { A, B }; }", {"Mode"}),
            "a static function": ("namespace lumetra {\nstatic bool check(const char* s) { return s; }\n}", {"check"}),
            "constants": ("namespace lumetra {\nconst int kLimit = 3;\nconstexpr double kPi = 3.14;\n}",
                          {"kLimit", "kPi"}),
            "a class of the file": ("namespace lumetra {\nclass Worker : public Base {\n void run() {}\n};\n}", {"Worker"}),
            "a function no header declares": ("namespace lumetra {\nint helper() { return 1; }\n}", {"helper"}),
            "a nested namespace": ("namespace { namespace detail { int deep(); } }", {"detail", "deep"}),
            # The build names each file's unit namespace for that file alone.
            "the unit namespace": ("namespace { namespace LUMETRA_UNIT { int deep(); } }", {"deep"}),
        }
        for name, (text, expected) in cases.items():
            with self.subTest(name):
                self.assertEqual(self.own(text), (expected, []))

    def test_what_the_file_defines_for_its_headers_is_not_its_own(self):
        cases = {
            "a member function": "namespace lumetra {\nvoid Engine::start(int a) { run(a); }\n}",
            "a constructor with an initialiser list": "Engine::Engine() : a{1}, b(2), c{} { start(); }",
            "a static member": "namespace lumetra {\nint Engine::count = 0;\nconst int Engine::kMax;\n}",
            "an operator": "namespace lumetra {\nbool operator==(const A& a, const A& b) { return true; }\n}",
            "a variable of the library": "namespace lumetra {\nint gVerbose = 0;\n}",
            "a function its header declares": "#include \"lib/File.h\"\nnamespace lumetra {\nint parse(int) { return 1; }\n}",
            "words in literals and comments": "// namespace { int hidden; }\nconst char* text = \"namespace { int x; }\";",
            "a macro's invocation": "namespace lumetra {\nTEST_F(Suite, Case) { int local = helper(); }\nREGISTER(Kind);\n}",
        }
        for name, text in cases.items():
            with self.subTest(name):
                names, why = self.own(text, {"lib/File.h": "namespace lumetra { int parse(int); }"})
                self.assertEqual(why, [])
                self.assertEqual(names - {"text"}, set())

    def test_what_would_reach_the_next_files_keeps_a_file_alone_or_last(self):
        # "last": it may only end a unit; "alone": it compiles on its own; "free": anywhere.
        include = "#include \"A.h\"\n"
        cases = {
            "a macro left defined": ("#define CHECK(x) x\n", "last"),
            "a macro left defined after the includes": (include + "#define CHECK(x) x\n", "last"),
            "a macro left defined before an include": ("#define CHECK(x) x\n" + include, "alone"),
            "a macro undefined again": ("#define CHECK(x) x\nint f();\n#undef CHECK\n", "free"),
            # A header that an earlier file of the unit read would not see the macro.
            "a macro undefined again after an include": ("#define WIDE 1\n" + include + "#undef WIDE\n", "alone"),
            "a pragma": ("#pragma GCC diagnostic ignored \"-Wunused\"\n", "last"),
            "a pragma before an include": ("#pragma GCC diagnostic ignored \"-Wunused\"\n" + include, "alone"),
            "a using-directive at namespace scope": ("namespace lumetra { using namespace std::chrono; }", "last"),
            "a using-directive before an include": ("using namespace std::chrono;\n" + include, "alone"),
            "a using-directive in a function": ("void Engine::run() { using namespace std::chrono; }", "free"),
            "a using-declaration in an anonymous namespace": ("namespace { using std::min; }", "free"),
        }
        for name, (text, where) in cases.items():
            with self.subTest(name):
                names, why = self.own(text, {"lib/A.h": "int a();\n"})
                found = "alone" if why else "last" if unity_batches.LAST in names else "free"
                self.assertEqual(found, where)


class Batches(unittest.TestCase):
    def batch(self, files, size=8):
        with tempfile.TemporaryDirectory() as root:
            write(root, files)
            paths = [os.path.join(root, n) for n in files if n.endswith(".cpp")]
            own, sees, keys = unity_batches.analyse_all(paths, root, keyed=True)
            groups = unity_batches.batches({"t": paths}, size, own, sees, keys)["t"]
            return [[os.path.relpath(p, root) for p in g] for g in groups]

    def test_files_that_name_what_another_keeps_to_itself_do_not_share_a_unit(self):
        helper = "namespace { int helper() { return 1; } }\n"
        self.assertEqual(self.batch({"A.cpp": helper, "B.cpp": "namespace { int other() { return 2; } }\n"}),
                         [["A.cpp", "B.cpp"]])
        # The same name in both, a call of it, or a header of the other that names it.
        for name, other in {
            "the same helper": helper,
            "a call of the name": "int Engine::run() { return helper(2.0); }\n",
            "a header that names it": "#include \"Helper.h\"\n",
        }.items():
            with self.subTest(name):
                files = {"A.cpp": helper, "B.cpp": other, "Helper.h": "double helper(double);\n",
                         "C.cpp": "int Engine::stop() { return 0; }\n"}
                self.assertEqual(self.batch(files), [["A.cpp", "C.cpp"]])

    def test_test_files_share_a_unit_only_with_files_that_name_no_stand_in_of_the_other(self):
        files = {
            "ui/UDialog.h": "namespace lumetra {\nclass UDialog {\n};\n}\n",
            "a/tests/StandIn.h": "namespace lumetra::testing {\nclass UDialog {\n};\n}\n",
            "t/tests/A.cpp": "#include \"a/tests/StandIn.h\"\nint first();\n",
            "t/tests/B.cpp": "#include \"ui/UDialog.h\"\nint second();\n",
            "t/tests/C.cpp": "#include \"a/tests/StandIn.h\"\nint third();\n",
            "t/tests/D.cpp": "int fourth();\n",
        }
        # B names the real UDialog, which A's and C's stand-in would replace; D names neither.
        self.assertEqual(self.batch(files), [["t/tests/A.cpp", "t/tests/C.cpp"], ["t/tests/B.cpp", "t/tests/D.cpp"]])
        for name, text in {
            "by its own text": "int fourth() { return sizeof(UDialog); }\n",
            "by a header's": "#include \"ui/UDialog.h\"\n",
        }.items():
            with self.subTest(name):
                two = {"a/tests/StandIn.h": files["a/tests/StandIn.h"], "ui/UDialog.h": files["ui/UDialog.h"],
                       "t/tests/A.cpp": files["t/tests/A.cpp"], "t/tests/D.cpp": text}
                self.assertEqual(self.batch(two), [])
        without_b = {n: t for n, t in files.items() if n != "t/tests/B.cpp"}
        self.assertEqual(self.batch(without_b), [["t/tests/A.cpp", "t/tests/C.cpp", "t/tests/D.cpp"]])

    def test_a_sealed_test_file_shares_a_unit_with_files_that_name_nothing_it_names(self):
        sealed = ("namespace lumetra::testing {\nnamespace { namespace LUMETRA_UNIT {\n"
                  "int helper() { return %s; }\n}}\n}\n")
        pragma = (sealed % "1").replace("int helper", "#pragma GCC diagnostic ignored \"-Wunused\"\nint helper")
        for name, (files, expected) in {
            # Its names are in its unit namespace, out of the other's way.
            "an unsealed file": ({"A.cpp": sealed % "1", "B.cpp": "namespace { int other() { return 2; } }\n"},
                                 [["A.cpp", "B.cpp"]]),
            "two sealed files of one helper": ({"A.cpp": sealed % "1", "B.cpp": sealed % "2"}, [["A.cpp", "B.cpp"]]),
            # An unsealed file's own name that the sealed file names could be found from inside its seal.
            "an unsealed file's name it calls": ({"A.cpp": sealed % "other()", "B.cpp": "namespace { int other(); }\n"}, []),
            "an unsealed file of the same helper": ({"A.cpp": sealed % "1", "B.cpp": "namespace { int helper(); }\n"}, []),
            # What a sealed file leaves behind reaches only sealed files, as before.
            "a sealed file with a pragma": ({"A.cpp": pragma, "B.cpp": sealed % "2", "C.cpp": "int g();\n"},
                                            [["A.cpp", "B.cpp"]]),
        }.items():
            with self.subTest(name):
                self.assertEqual(self.batch(files), expected)

    def test_a_file_that_leaves_something_behind_ends_a_unit_and_shares_it_with_no_other_such(self):
        files = {"A.cpp": "using namespace std::chrono;\nint a();\n", "B.cpp": "int b();\n",
                 "C.cpp": "#define CHECK(x) x\nint c();\n", "D.cpp": "int d();\n"}
        # A and C each end a unit; B and D are placed with the first that has room.
        self.assertEqual(self.batch(files, size=2), [["B.cpp", "A.cpp"], ["D.cpp", "C.cpp"]])
        self.assertEqual(self.batch(files, size=8), [["B.cpp", "D.cpp", "A.cpp"]])

    def test_a_file_kept_alone_shares_no_unit(self):
        self.assertEqual(self.batch({"A.cpp": "#define X 1\n#include \"H.h\"\n", "H.h": "int h();\n",
                                     "B.cpp": "int f();\n", "C.cpp": "int g();\n"}),
                         [["B.cpp", "C.cpp"]])

    def test_the_files_that_conflict_most_are_placed_first(self):
        # A and C, B and D, C and D conflict: placed in their order, A and B would fill the first
        # unit and leave D alone; C and D placed first leave room for A and B beside them.
        files = {"A.cpp": "namespace { int a; }\n", "B.cpp": "namespace { int b; }\n",
                 "C.cpp": "namespace { int c; }\nint Engine::x() { return a; }\n",
                 "D.cpp": "int Engine::y() { return b + c; }\n"}
        self.assertEqual(self.batch(files), [["A.cpp", "D.cpp"], ["B.cpp", "C.cpp"]])

    def test_each_file_left_alone_says_why(self):
        with tempfile.TemporaryDirectory() as root:
            files = {"A.cpp": "namespace { int helper; }\n", "B.cpp": "namespace { int helper; }\n",
                     "C.cpp": "int Engine::c() { return helper; }\n", "D.cpp": "namespace { int other; }\n",
                     "E.cpp": "#define WIDE 1\n#include \"H.h\"\n#undef WIDE\n", "H.h": "int h();\n",
                     "F.cpp": "int f();\n", "G.cpp": "namespace { int g; }\n"}
            write(root, files)
            path = {n: os.path.join(root, n) for n in files}
            entries = {"t": [path[n + ".cpp"] for n in "ABCDEG"], "u": [path["F.cpp"]]}
            own, sees, keys = unity_batches.analyse_all(sorted(p for p in path.values() if p.endswith(".cpp")), root)
            # A and B keep `helper` to themselves and C names it: each meets the other two, and
            # A, first, shares its unit with D and G.
            for size, expected in (
                (8, {("t", "B.cpp"): "meets every batch with room: helper",
                     ("t", "C.cpp"): "meets every batch with room: helper"}),
                # B shares its unit with G, A with D: no unit is left with room for C.
                (2, {("t", "C.cpp"): "every batch of its target is full"}),
            ):
                expected.update({("t", "E.cpp"): "compiles alone: a macro defined before an #include: WIDE",
                                 ("u", "F.cpp"): "the only file of its target that a unit may take"})
                with self.subTest(size=size):
                    found = unity_batches.alone(entries, size, own, sees, keys)
                    self.assertEqual({(t, os.path.relpath(p, root)): why for (t, p), why in found.items()}, expected)
            everything = {"t": [path["A.cpp"], path["B.cpp"], path["C.cpp"]]}
            found = unity_batches.alone(everything, 8, own, sees, keys)
            self.assertEqual(sorted(found.values()), ["meets every other file of its target: helper"] * 3)

    def test_a_batch_holds_at_most_its_size(self):
        files = {"F%02d.cpp" % i: "namespace { int own%d; }\n" % i for i in range(10)}
        for size, expected in ((9, [9]), (10, [10]), (11, [10])):
            with self.subTest(size=size):
                self.assertEqual([len(g) for g in self.batch(files, size)], expected)
        # One more than a batch holds starts a batch of its own, which a single file does not make.
        self.assertEqual([len(g) for g in self.batch(dict(files, **{"F10.cpp": "int h();\n", "F11.cpp": "int k();\n"}), 10)],
                         [10, 2])


if __name__ == "__main__":
    unittest.main()
