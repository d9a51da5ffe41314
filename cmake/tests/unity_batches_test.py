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

    def test_what_would_reach_the_next_files_keeps_a_file_alone(self):
        cases = {
            "a macro left defined": ("#define CHECK(x) x\n", True),
            "a macro undefined again": ("#define CHECK(x) x\nint f();\n#undef CHECK\n", False),
            "a pragma": ("#pragma GCC diagnostic ignored \"-Wunused\"\n", True),
            "a using-directive at namespace scope": ("namespace lumetra { using namespace std::chrono; }", True),
            "a using-directive in a function": ("void Engine::run() { using namespace std::chrono; }", False),
            "a using-declaration in an anonymous namespace": ("namespace { using std::min; }", False),
        }
        for name, (text, alone) in cases.items():
            with self.subTest(name):
                self.assertEqual(bool(self.own(text)[1]), alone)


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

    def test_test_files_share_a_unit_only_with_files_of_the_same_shadowing_headers(self):
        files = {
            "ui/UDialog.h": "namespace lumetra {\nclass UDialog {\n};\n}\n",
            "a/tests/StandIn.h": "namespace lumetra::testing {\nclass UDialog {\n};\n}\n",
            "t/tests/A.cpp": "#include \"a/tests/StandIn.h\"\nint first();\n",
            "t/tests/B.cpp": "#include \"ui/UDialog.h\"\nint second();\n",
            "t/tests/C.cpp": "#include \"a/tests/StandIn.h\"\nint third();\n",
            "t/tests/D.cpp": "int fourth();\n",
        }
        self.assertEqual(self.batch(files), [["t/tests/A.cpp", "t/tests/C.cpp"], ["t/tests/B.cpp", "t/tests/D.cpp"]])

    def test_a_file_kept_alone_shares_no_unit(self):
        self.assertEqual(self.batch({"A.cpp": "#define X 1\n", "B.cpp": "int f();\n", "C.cpp": "int g();\n"}),
                         [["B.cpp", "C.cpp"]])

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
