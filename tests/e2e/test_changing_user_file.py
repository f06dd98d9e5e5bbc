"""A user file that the BBS changes while the door walks it: grown, cut at
a record's end or inside a record, ahead of the walk or behind it, records
written again, the file replaced by a rename; in both Telegard layouts.

The export is held for a while before its third read of the user file (the
fault library's pause), two blocks of records walked; the test makes the
change meanwhile. The lists written must be those of the file before the
change or after it, or the export must end with a clear error: never a
user counted twice, never lists of a mix. The cases' table is the outcome
each change has."""

import json
import os
import re
import shutil
import struct
import subprocess
import tempfile
import time
import unittest
from concurrent.futures import ThreadPoolExecutor

from door import DOOR, Node, door_environment
from user_list import FORMATS, exported_lists, ranked_lists, read_users

FAULTS_LIBRARY = os.environ.get("VALDREK_FAULTS_LIBRARY", "build/tests/faults/libvaldrek-faults.so")
USERS = 400
AHEAD = 350   # a record the walk has not reached at the pause, in either layout
BEHIND = 20   # one it has passed
# Valdrek.cfg is the export's first read; the user file's reads follow, the
# third of them after two blocks (128 records of 2089 bytes, 298 of 893).
PAUSED_READ = "read:4:PAUSE"

# The layout, make-userlst's words for it, the door's setting.
LAYOUTS = [("2089", (), {}), ("tg2", ("--format", "tg2"), {"VALDREK_USERFILE": "tg2"})]


def champion(record, layout, name):
    """The record made the top of every list: a new name, the highest counts."""
    form = FORMATS[layout]
    changed = bytearray(record)
    changed[0] = len(name)
    changed[1:1 + len(name)] = name
    for offset, code in form["fields"].values():
        struct.pack_into(code, changed, offset, 32000 if code == "<h" else 2_000_000_000)
    if form["deleted_flag"] is not None:
        changed[form["deleted_flag"]] = 0
    return bytes(changed)


class Change:
    """One change: what it makes of the file's bytes, and how it is made to
    the file the door is reading (in place, unless it is a rename)."""

    def __init__(self, name, make, outcome, walks=1, rename=False):
        self.name, self.make, self.outcome, self.walks, self.rename = name, make, outcome, walks, rename


def record_at(data, layout, index):
    size = FORMATS[layout]["size"]
    return data[index * size:(index + 1) * size]


def rewritten(*indexes):
    def make(data, layout):
        size = FORMATS[layout]["size"]
        result = bytearray(data)
        for index in indexes:
            result[index * size:(index + 1) * size] = champion(record_at(data, layout, index), layout,
                                                               b"CHAMPION %d" % index)
        return bytes(result)
    return make


def grown(data, layout):
    return data + b"".join(champion(record_at(data, layout, 2), layout, b"NEWCOMER %d" % number)
                           for number in range(20))


def cut_to(records, inside=False):
    def make(data, layout):
        return data[:records * FORMATS[layout]["size"] + (100 if inside else 0)]
    return make


def another_file(data, layout):
    return rewritten(BEHIND, 250)(cut_to(300)(data, layout), layout)


CUT_SHORT = re.compile(r"valdrek: the user file USER\.LST is cut short: \d+ bytes are not at least 2 whole "
                       r"records of \d+ bytes\n")

CHANGES = [
    Change("grown by 20 users", grown, "after", walks=2),
    Change("cut at a record's end ahead", cut_to(AHEAD + 10), "after", walks=2),
    Change("cut at a record's end behind", cut_to(BEHIND + 40), "after", walks=2),
    Change("cut inside a record ahead", cut_to(AHEAD + 10, inside=True), "cut short", walks=2),
    Change("cut inside a record behind", cut_to(BEHIND + 40, inside=True), "cut short", walks=2),
    Change("a record written again ahead", rewritten(AHEAD), "after", walks=2),
    Change("a record written again behind", rewritten(BEHIND), "after", walks=2),
    Change("records written again ahead and behind", rewritten(BEHIND, AHEAD), "after", walks=2),
    # The file the door has open loses its name: the walk is made again, on the new one.
    Change("replaced by a rename", another_file, "after", walks=2, rename=True),
]


class ChangingUserFile(unittest.TestCase):
    def export_changing(self, layout, generator_args, environment, change, sysop=False):
        """The outcome of an export whose user file changes at the pause,
        and how often the door opened the file; the sysop ranked when asked."""
        if sysop:
            environment = {**environment, "VALDREK_RANK_SYSOP": "ON"}
        node = Node(users=USERS, seed=17, generator_args=generator_args)
        self.addCleanup(node.cleanup)
        before = node.read("USER.LST")
        after = change.make(before, layout)
        out = os.path.join(node.path, "lists")
        os.mkdir(out)
        trace = os.path.join(node.path, "faults.trace")
        export = subprocess.Popen(
            [os.path.abspath(DOOR), "--export", out], cwd=node.path, stdin=subprocess.DEVNULL,
            stdout=subprocess.PIPE, stderr=subprocess.PIPE,
            env=door_environment({**environment, "LD_PRELOAD": os.path.abspath(FAULTS_LIBRARY),
                                  "VALDREK_FAULT": PAUSED_READ, "VALDREK_FAULT_PAUSE_MS": "1000",
                                  "VALDREK_FAULTS_TRACE": trace}))
        self.addCleanup(export.kill)
        deadline = time.monotonic() + 10
        while not (os.path.exists(trace) and b"-> PAUSE" in node.read("faults.trace")):
            self.assertLess(time.monotonic(), deadline, "the export never paused")
            time.sleep(0.005)
        self.assertRegex(node.read("faults.trace").decode().splitlines()[-1], r"USER\.LST -> PAUSE$")
        if change.rename:
            node.write("USER.LST.new", after)
            os.rename(os.path.join(node.path, "USER.LST.new"), node.user_file)
        else:
            with open(node.user_file, "r+b") as live:
                live.write(after)
                live.truncate(len(after))
        _, told = export.communicate(timeout=30)
        opens = len(re.findall(r"^open \d+ \d+ USER\.LST$", node.read("faults.trace").decode(), re.M))
        if export.returncode != 0:
            return (f"exit {export.returncode}", told.decode()), opens
        with open(os.path.join(out, "lists.json"), encoding="utf-8") as listed:
            lists = {entry["number"]: [(item["name"], item["value"]) for item in entry["entries"]]
                     for entry in json.load(listed)["lists"]}
        return self.whose(lists, before, after, layout, sysop), opens

    def whose(self, lists, before, after, layout, sysop=False):
        for name, data in (("before", before), ("after", after)):
            directory = tempfile.mkdtemp(prefix="valdrek-lists-")
            try:
                path = os.path.join(directory, "USER.LST")
                with open(path, "wb") as file:
                    file.write(data)
                if lists == exported_lists(ranked_lists(read_users(path, layout, sysop))):
                    return name
            finally:
                shutil.rmtree(directory)
        return "a mix"

    def test_a_file_that_changes_under_every_walk_ends_the_export_after_the_third(self):
        for layout, generator_args, environment in LAYOUTS:
            with self.subTest(layout=layout):
                node = Node(users=USERS, seed=17, generator_args=generator_args)
                self.addCleanup(node.cleanup)
                size = FORMATS[layout]["size"]
                records = len(node.read("USER.LST")) // size
                block = 64 * 2089 // size
                # A walk reads its full blocks, the rest, then the end.
                reads = records // block + (1 if records % block else 0) + 1
                trace = os.path.join(node.path, "faults.trace")
                export = subprocess.Popen(
                    [os.path.abspath(DOOR), "--export", node.path], cwd=node.path, stdin=subprocess.DEVNULL,
                    stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                    env=door_environment({**environment, "LD_PRELOAD": os.path.abspath(FAULTS_LIBRARY),
                                          "VALDREK_FAULT": PAUSED_READ, "VALDREK_FAULT_EVERY": str(reads),
                                          "VALDREK_FAULT_PAUSE_MS": "500", "VALDREK_FAULTS_TRACE": trace}))
                self.addCleanup(export.kill)
                for walk in range(1, 4):
                    deadline = time.monotonic() + 10
                    while not (os.path.exists(trace) and node.read("faults.trace").count(b"-> PAUSE") == walk):
                        self.assertLess(time.monotonic(), deadline, f"walk {walk} never paused")
                        time.sleep(0.005)
                    data = node.read("USER.LST")
                    with open(node.user_file, "r+b") as live:
                        live.write(rewritten(BEHIND + walk)(data, layout))
                _, told = export.communicate(timeout=30)
                self.assertEqual(export.returncode, 4)
                self.assertEqual(told.decode(), "valdrek: the user file USER.LST: changed under each of 3 walks\n")
                self.assertEqual(len(re.findall(rb"^open \d+ \d+ USER\.LST$", node.read("faults.trace"), re.M)), 3)

    def test_the_ranked_sysop_stays_ranked_when_the_walk_begins_again(self):
        changes = [change for change in CHANGES if change.outcome == "after"]
        cases = [(layout, change) for layout in LAYOUTS for change in changes]
        with ThreadPoolExecutor(max_workers=6) as pool:
            results = list(pool.map(lambda case: self.export_changing(*case[0], case[1], sysop=True), cases))
        for ((layout, _, _), change), (outcome, opens) in zip(cases, results):
            with self.subTest(layout=layout, change=change.name):
                self.assertEqual((outcome, opens), ("after", change.walks))

    def test_every_change_gives_the_lists_before_or_after_it_or_a_clear_error(self):
        cases = [(layout, change) for layout in LAYOUTS for change in CHANGES]
        # Each export waits for its change a while; they run side by side.
        with ThreadPoolExecutor(max_workers=6) as pool:
            results = list(pool.map(lambda case: self.export_changing(*case[0], case[1]), cases))
        for ((layout, _, _), change), (outcome, opens) in zip(cases, results):
            with self.subTest(layout=layout, change=change.name):
                if change.outcome == "cut short":
                    self.assertEqual(outcome[0], "exit 4")
                    self.assertRegex(outcome[1], CUT_SHORT)
                else:
                    self.assertEqual(outcome, change.outcome)
                self.assertEqual(opens, change.walks, "the walks of the user file")


if __name__ == "__main__":
    unittest.main()
