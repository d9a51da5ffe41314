#!/usr/bin/env python3
"""The test main's forking shards (ctest: test_main_fork_cases): with LUMETRA_TEST_FORK_CASES=1 a
shard runs exactly the cases GoogleTest's own sharding gives it, each in a process of its own, and
fails when one of them fails or crashes; with LUMETRA_TEST_WATCHDOG a case that hangs prints its
stacks and ends.
Usage: fork_cases_test.py PROGRAM"""
import os
import re
import subprocess
import sys
import unittest

PROGRAM = None


def run(fork, shards=None, index=None, extra=(), **environment):
    env = {k: v for k, v in os.environ.items()
           if not k.startswith(("GTEST_", "FORK_CASES_", "LUMETRA_TEST_FORK", "LUMETRA_TEST_WATCHDOG"))}
    env.update(environment)
    if fork:
        env["LUMETRA_TEST_FORK_CASES"] = "1"
    if shards is not None:
        env["GTEST_TOTAL_SHARDS"] = str(shards)
        env["GTEST_SHARD_INDEX"] = str(index)
    done = subprocess.run([PROGRAM, *extra], env=env, capture_output=True, text=True, timeout=300)
    ran = re.findall(r"^ran (\S+) in (\d+)$", done.stdout, re.M)
    return done.returncode, [name for name, _ in ran], [pid for _, pid in ran], done.stdout


class ForkingShards(unittest.TestCase):
    def test_a_forking_shard_runs_the_cases_of_the_shard_alone_each(self):
        # (shards, filter): one shard, as many as cases less one, as many, one more, and filters
        # with a negative part, a parameterised suite and the disabled case asked for.
        layouts = [(None, None), (2, None), (3, None), (9, None), (10, None), (11, None),
                   (2, "Isolation.*:-Isolation.Second"), (2, "Three/*"), (None, "-*.Fails:*.Crashes"),
                   (3, "Isolation.*:Other.Fails"), (None, "*Fifth")]
        for shards, pattern in layouts:
            extra = [f"--gtest_filter={pattern}"] if pattern else []
            if pattern == "*Fifth":
                extra.append("--gtest_also_run_disabled_tests")
            indices = range(shards) if shards else [None]
            everything = []
            for index in indices:
                with self.subTest(shards=shards, index=index, filter=pattern):
                    plain_rc, plain, _, _ = run(False, shards, index, extra)
                    rc, forked, pids, output = run(True, shards, index, extra, FORK_CASES_ALONE="1")
                    self.assertEqual(plain_rc, 0)
                    self.assertEqual(rc, 0, output)
                    self.assertEqual(forked, plain)
                    self.assertEqual(len(set(pids)), len(pids), "a process ran two cases")
                    self.assertIn(f"test main: {len(forked)} case(s), each in a process forked from this one;", output)
                    everything += forked
            with self.subTest(shards=shards, filter=pattern):
                self.assertEqual(len(everything), len(set(everything)), "a case ran in two shards")
        # The whole program: every enabled case, the disabled one only when asked for.
        _, names, _, _ = run(True)
        self.assertEqual(len(names), 10)
        self.assertNotIn("Isolation.DISABLED_Fifth", names)

    def test_a_case_that_fails_or_crashes_fails_its_shard_and_is_named(self):
        for variable, case, why in [("FORK_CASES_FAIL", "Other.Fails", ""),
                                    ("FORK_CASES_CRASH", "Other.Crashes", "signal")]:
            with self.subTest(case=case):
                rc, names, _, output = run(True, **{variable: "1"})
                self.assertNotEqual(rc, 0)
                self.assertIn(f"test main: FAILED {case}\n", output)
                self.assertIn("; 1 failed", output)
                self.assertEqual(len(names), 10, "the cases after the failed one still ran")
                if why:
                    self.assertRegex(output, rf"test main: {re.escape(case)} ended by signal \d+")

    def test_a_process_with_a_second_thread_starts_each_case_afresh_instead_of_forking(self):
        for shards, index in [(None, None), (3, 2)]:
            with self.subTest(shards=shards):
                _, plain, _, _ = run(False, shards, index, FORK_CASES_THREAD="1")
                rc, names, pids, output = run(True, shards, index, FORK_CASES_ALONE="1", FORK_CASES_THREAD="1")
                self.assertEqual(rc, 0, output)
                self.assertEqual(names, plain)
                self.assertEqual(len(set(pids)), len(pids))
                self.assertIn(f"test main: {len(names)} case(s), each in a process started afresh;", output)

    def test_without_the_variable_every_case_shares_the_one_process(self):
        rc, names, pids, output = run(False)
        self.assertEqual(rc, 0, output)
        self.assertEqual(len(names), 10)
        self.assertEqual(len(set(pids)), 1)

    def test_a_case_that_hangs_past_the_watchdog_prints_its_stacks_and_ends(self):
        # In the process itself, in a child forked for the case and in one started afresh: the
        # stacks are those of the process that runs the case, and that process is gone after.
        for fork, thread in [(False, False), (True, False), (True, True)]:
            with self.subTest(fork=fork, afresh=thread):
                extra = {"FORK_CASES_THREAD": "1"} if thread else {}
                rc, names, pids, output = run(fork, None, None, ["--gtest_filter=Other.Hangs"], FORK_CASES_HANG="1",
                                              LUMETRA_TEST_WATCHDOG="1", **extra)
                self.assertEqual(rc, -6, output)
                self.assertEqual(names, ["Other.Hangs"])
                what = "the case's process" if fork else "this process"
                self.assertIn(f"test main: the watchdog's time is up; the stacks of {what}:", output)
                self.assertRegex(output, r"#\d+ .*hangHere", "the stacks name where it hangs")
                with self.assertRaises(ProcessLookupError):
                    os.kill(int(pids[0]), 0)
        # A shard that ends in time is not touched by its watchdog.
        rc, names, _, output = run(True, LUMETRA_TEST_WATCHDOG="60")
        self.assertEqual(rc, 0, output)
        self.assertEqual(len(names), 10)
        self.assertNotIn("watchdog", output)


if __name__ == "__main__":
    PROGRAM = sys.argv.pop(1)
    unittest.main()
