#!/usr/bin/env python3
"""The CI cost report's own test (ctest: ci_phases): how a phase logged on a loaded machine is
projected onto fewer processors."""
import importlib.machinery
import importlib.util
import os
import unittest

_path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "phases")
_loader = importlib.machinery.SourceFileLoader("phases", _path)
_spec = importlib.util.spec_from_loader("phases", _loader)
phases = importlib.util.module_from_spec(_spec)
_loader.exec_module(phases)


def record(kind, wall, cpu, tests="", queued=None, jobs=None, slots=None):
    """A phase log line as scripts/env.sh's `phase` writes it (user and system split in half)."""
    fields = ["p", kind, "ok", str(wall), str(cpu / 2), str(cpu / 2), "1024", tests]
    if queued is not None:
        fields += [str(queued), str(jobs)]
    if slots is not None:
        fields += [str(slots)]
    return fields


class Projection(unittest.TestCase):
    def test_each_kind_is_held_to_the_larger_of_its_own_wall_time_and_its_share_of_work(self):
        # (record, projected seconds on two processors)
        cases = [
            # An older run's records carry no waits: the wall time, as before.
            (record("serial", 880, 50), 880),
            (record("parallel", 300, 1000), 500),
            (record("parallel", 900, 1000), 900),
            # A configure stretched by a loaded machine: its wall time less its wait...
            (record("serial", 880, 50, queued=800, jobs=1), 80),
            # ...never below its CPU time, at the bound and either side of it.
            (record("serial", 880, 50, queued=829, jobs=1), 51),
            (record("serial", 880, 50, queued=830, jobs=1), 50),
            (record("serial", 880, 50, queued=831, jobs=1), 50),
            # Waits longer than the phase (several processes waited at once) leave the CPU time.
            (record("serial", 880, 50, queued=5000, jobs=1), 50),
            # A phase that waited on something else (a download): its wall time if shorter.
            (record("serial", 20, 30, queued=0, jobs=1), 20),
            # A build's waits are spread over its jobs.
            (record("parallel", 1500, 1000, queued=2000, jobs=4), 1000),
            (record("parallel", 1500, 1000, queued=4000, jobs=4), 500),
            # A test run is held to its tests' wall times on two slots, longest first.
            (record("tests", 5, 4, tests="6,5,4,1"), 9),
            (record("tests", 10, 40, tests="6,5,4,1"), 20),
            (record("tests", 100, 40, tests="6,5,4,1", queued=300, jobs=4), 25),
            # A run on slots of its own is scheduled on them, whatever the processors; an empty
            # field (no PHASE_SLOTS) is the processors'; the CPU time still bounds it.
            (record("tests", 5, 4, tests="6,5,4,1", queued=0, jobs=2, slots=3), 6),
            (record("tests", 5, 4, tests="6,5,4,1", queued=0, jobs=2, slots=2), 9),
            (record("tests", 5, 4, tests="6,5,4,1", queued=0, jobs=2, slots=""), 9),
            (record("tests", 5, 40, tests="6,5,4,1", queued=0, jobs=2, slots=3), 20),
            # The tests' walls lose their share of the waits for a processor (16 s of walls):
            # half of them (3, 2.5, 2, 0.5 s left), on two slots and on four...
            (record("tests", 5, 4, tests="6,5,4,1", queued=8, jobs=4), 4.5),
            (record("tests", 5, 4, tests="6,5,4,1", queued=8, jobs=4, slots=4), 3),
            # ...all but a sixteenth, all, and more than all of them (the phase's own wall time,
            # less its waits over its jobs, is then what is left).
            (record("tests", 0.2, 0, tests="6,5,4,1", queued=15, jobs=100), 0.5625),
            (record("tests", 0.2, 0, tests="6,5,4,1", queued=16, jobs=100), 0.04),
            (record("tests", 0.2, 0, tests="6,5,4,1", queued=17, jobs=100), 0.03),
        ]
        for fields, expected in cases:
            with self.subTest(fields=fields):
                self.assertAlmostEqual(phases.projected_row(fields, 2)[6], expected)

    def test_a_line_that_is_no_record_is_passed_over(self):
        self.assertIsNone(phases.projected_row(["p", "serial", "ok", "1", "0", "0", "0"], 2))

    def test_the_slowest_test_bounds_a_run_on_many_slots(self):
        self.assertEqual(phases.scheduled([9, 1, 1, 1], 2), 9)
        self.assertEqual(phases.scheduled([3, 3, 3, 3], 2), 6)
        self.assertEqual(phases.scheduled([], 2), 0)


if __name__ == "__main__":
    unittest.main()
