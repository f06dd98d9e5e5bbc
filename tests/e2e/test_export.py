"""valdrek --export DIR: the lists ranked with no caller and written as
files. The bulletin files against what a caller of the real door receives,
lists.json against the oracle through Python's own reader, index.html
through html5lib's strict parser, tidy and a headless Chromium, and the
failures that must leave the files of the last export as they were."""

import datetime
import json
import os
import re
import shutil
import signal
import struct
import subprocess
import tempfile
import time
import unittest

from door import DOOR, DoorSession, Node, door_environment, drop_file, fill_up, tiny_file_system, unprivileged
from pages import chromium, expected_entries, page_rows, shown
from user_list import LETTERS, TITLES, exported, ranked_lists, ranked_users, read_users

BBS_NAME = "Export Test BBS"
ANSI_KEY_BAR = b"\x1b[21;1H"
PLAIN_KEY_BAR = b"\r\n \xfe\xfe\xfe\xfe Press A Key "
LIST_FILES = [f"rank{number:02}.{kind}" for number in range(1, 19) for kind in ("ans", "asc")]
ALL_FILES = LIST_FILES + ["index.html", "lists.json"]

# The first users, at the head of list 1 (messages posted; the earlier
# of equal values stays ahead), so that names the pages must code (CP437
# beyond ASCII, HTML's own characters, control codes) are shown.
SPECIAL_USERS = [(b"J\x99RG M\x9aLLER", 32767), (b'<B&B> "Q"', 32767), (b"\x00\x01BELL\x07\x1b[2J\x7f\xff", 32767)]

def at_ansi_menu(terminal):
    return terminal.cursor() == (20, 39) and "<---" in terminal.row(20)


def at_plain_menu(terminal):
    return terminal.cursor() == (20, 40) and terminal.row(20).rstrip().endswith("--->")


def waiting_in_open(pid):
    """Until the process sleeps (in the open of a FIFO, the only place it can),
    seen so three times in a row."""
    seen = 0
    deadline = time.monotonic() + 10
    while seen < 3 and time.monotonic() < deadline:
        with open(f"/proc/{pid}/stat") as status:
            state = status.read().rsplit(")", 1)[1].split()[0]
        seen = seen + 1 if state == "S" else 0
        time.sleep(0.05)
    if seen < 3:
        raise AssertionError("the export never waited in its open")


def run_export(node, directory, environment=None, run_as=()):
    return subprocess.run([*run_as, os.path.abspath(DOOR), "--export", directory], cwd=node.path,
                          stdin=subprocess.DEVNULL, capture_output=True, env=door_environment(environment),
                          timeout=60)


def give_special_names(user_file):
    """The first users of the file get the special names and counts."""
    with open(user_file, "r+b") as records:
        for index, (name, messages) in enumerate(SPECIAL_USERS):
            start = (2 + index) * 2089
            records.seek(start)
            records.write(bytes([len(name)]) + name)
            records.seek(start + 418)
            records.write(struct.pack("<h", messages))


def read_file(path):
    with open(path, "rb") as source:
        return source.read()


def files_in(directory):
    return {name: read_file(os.path.join(directory, name)) for name in sorted(os.listdir(directory))}


class ExportedFiles(unittest.TestCase):
    """One board exported once; its files against a call and the oracle."""

    @classmethod
    def setUpClass(cls):
        cls.node = Node(users=300, seed=11, bbs_name=BBS_NAME, generator_args=("--long-names", "4", "--extremes", "3"))
        give_special_names(cls.node.user_file)
        cls.out = tempfile.mkdtemp(prefix="valdrek-export-")
        cls.started = datetime.datetime.now(datetime.timezone.utc).replace(microsecond=0)
        cls.result = run_export(cls.node, cls.out)
        cls.finished = datetime.datetime.now(datetime.timezone.utc)
        cls.files = files_in(cls.out)
        cls.lists = ranked_lists(read_users(cls.node.user_file))

    @classmethod
    def tearDownClass(cls):
        cls.node.cleanup()
        shutil.rmtree(cls.out, ignore_errors=True)

    def test_the_export_ends_quietly_with_every_file(self):
        self.assertEqual(self.result.returncode, 0, self.result.stderr)
        self.assertEqual((self.result.stdout, self.result.stderr), (b"", b""))
        self.assertEqual(sorted(self.files), sorted(ALL_FILES))
        self.assertIsNone(self.node.read("PROG_ERR.LOG"))
        mask = os.umask(0)
        os.umask(mask)
        for name in ALL_FILES:
            mode = os.stat(os.path.join(self.out, name)).st_mode & 0o777
            self.assertEqual(mode, 0o666 & ~mask, f"{name}: the mode of a new file, for the BBS and the web server")

    def recorded_bulletins(self, graphics, at_menu, key_bar):
        """List number -> the bytes of each bulletin in a call, up to its key bar."""
        node = Node(users=None, bbs_name=BBS_NAME, drop=drop_file(graphics=graphics), path=tempfile.mkdtemp())
        self.addCleanup(node.cleanup)
        shutil.copy(self.node.user_file, node.user_file)
        door = DoorSession(node)
        self.addCleanup(door.close)
        seen = {}
        for index, letter in enumerate(LETTERS):
            door.wait_for(at_menu, what="the menu")
            before = len(door.snapshot())
            door.send(letter.encode())
            door.wait_for(lambda t: "Press A Key" in t.text(), what=f"bulletin {letter}")
            door.wait_for_bytes(before + 1)
            sent = door.snapshot()[before:]
            self.assertTrue(sent.startswith(b"\x0c") and key_bar in sent, f"bulletin {letter}: {sent[:40]}")
            seen[index + 1] = sent[:sent.index(key_bar)]
            door.send(b" ")
        return seen

    def test_the_ansi_files_are_the_bulletins_a_caller_receives(self):
        for number, received in self.recorded_bulletins("1", at_ansi_menu, ANSI_KEY_BAR).items():
            with self.subTest(list=number):
                self.assertEqual(self.files[f"rank{number:02}.ans"], received)

    def test_the_plain_files_are_the_bulletins_a_plain_caller_receives(self):
        for number, received in self.recorded_bulletins("0", at_plain_menu, PLAIN_KEY_BAR).items():
            with self.subTest(list=number):
                plain = self.files[f"rank{number:02}.asc"]
                self.assertEqual(plain, received)
                # No colour of the door's own; a name's bytes are the name's.
                self.assertNotRegex(plain, rb"\x1b\[[0-9;]*m")
                self.assertEqual(plain.count(b"\n"), plain.count(b"\r\n"))

    def test_lists_json_holds_the_oracles_lists(self):
        document = json.loads(self.files["lists.json"].decode("utf-8"))
        self.assertEqual(document["bbs"], BBS_NAME)
        ranked = datetime.datetime.fromisoformat(document["ranked"])
        self.assertTrue(self.started <= ranked <= self.finished, ranked)
        self.assertEqual([entry["number"] for entry in document["lists"]], list(range(1, 19)))
        for entry in document["lists"]:
            number = entry["number"]
            with self.subTest(list=number):
                self.assertEqual(entry["letter"], LETTERS[number - 1])
                self.assertEqual(entry["title"], TITLES[number - 1][0].strip())
                self.assertEqual(entry["unit"], TITLES[number - 1][1])
                self.assertEqual([(item["rank"], item["name"], item["value"]) for item in entry["entries"]],
                                 [(rank, shown(name), value)
                                  for rank, (name, value) in enumerate(exported(self.lists[number]), 1)])
        names = [item["name"] for item in document["lists"][0]["entries"][:3]]
        self.assertEqual(names, ["JÖRG MÜLLER", '<B&B> "Q"', " \u263aBELL\u2022\u2190[2J\u2302\u00a0"])

    def expected_sections(self):
        entries = ranked_users(read_users(self.node.user_file))
        return {f"list-{number}": (f"{LETTERS[number - 1]} {TITLES[number - 1][0].strip()}",
                                   TITLES[number - 1][1].strip(), expected_entries(entries[number]))
                for number in range(1, 19)}

    def test_index_html_is_valid_html5_with_nothing_from_elsewhere(self):
        import html5lib
        page = self.files["index.html"]
        html5lib.HTMLParser(strict=True).parse(page)
        checked = subprocess.run(["tidy", "-q", "-errors", "-utf8"], input=page, capture_output=True)
        self.assertEqual(checked.returncode, 0, checked.stderr.decode())
        text = page.decode("utf-8")
        self.assertIn('<meta name="viewport" content="width=device-width, initial-scale=1">', text)
        for forbidden in ("<script", "src=", "http:", "https:", "@import", "url("):
            self.assertNotIn(forbidden, text)
        sections, stamp = page_rows(text)
        self.assertEqual(sections, self.expected_sections())
        self.assertTrue(self.started <= datetime.datetime.fromisoformat(stamp) <= self.finished, stamp)

    def chromium(self, *arguments):
        return chromium(self, os.path.join(self.out, "index.html"), *arguments)

    def test_chromium_shows_the_lists(self):
        dumped = self.chromium("--dump-dom")
        self.assertEqual(dumped.returncode, 0, dumped.stderr.decode(errors="replace"))
        sections, _ = page_rows(dumped.stdout.decode("utf-8"))
        self.assertEqual(sections, self.expected_sections())

    def test_chromium_renders_the_page_on_a_phone(self):
        shot = os.path.join(self.out, "..", os.path.basename(self.out) + "-phone.png")
        self.addCleanup(lambda: os.path.exists(shot) and os.remove(shot))
        rendered = self.chromium("--window-size=412,915", "--hide-scrollbars", "--screenshot=" + shot)
        self.assertEqual(rendered.returncode, 0, rendered.stderr.decode(errors="replace"))
        from PIL import Image
        with Image.open(shot) as image:
            self.assertEqual(image.size, (412, 915))
            pixels = image.convert("RGB")
        counts = {colour: count for count, colour in pixels.getcolors(412 * 915)}
        self.assertGreater(counts.get((0, 0, 0), 0), 412 * 915 // 2, "a black page")
        self.assertGreater(counts.get((0x55, 0xFF, 0xFF), 0), 500, "light cyan names and values")
        self.assertGreater(counts.get((0x55, 0x55, 0xFF), 0), 200, "light blue rules and units")
        # Nothing runs off the phone's screen: the last column is the page's black.
        self.assertEqual({pixels.getpixel((411, row)) for row in range(915)}, {(0, 0, 0)})


class OtherLayout(unittest.TestCase):
    def test_a_telegard_2_file_is_ranked_as_in_a_call(self):
        node = Node(users=120, seed=4, generator_args=("--format", "tg2"))
        self.addCleanup(node.cleanup)
        out = tempfile.mkdtemp(prefix="valdrek-export-")
        self.addCleanup(shutil.rmtree, out, True)
        result = run_export(node, out, {"VALDREK_USERFILE": "TG2"})
        self.assertEqual(result.returncode, 0, result.stderr)
        document = json.loads(read_file(os.path.join(out, "lists.json")))
        lists = ranked_lists(read_users(node.user_file, "tg2"))
        for entry in document["lists"]:
            self.assertEqual([(item["name"], item["value"]) for item in entry["entries"]],
                             exported(lists[entry["number"]]))


class FailedExports(unittest.TestCase):
    """Each case breaks one thing; the export must end with one line on
    standard error and its code, and leave the files from before as they were."""

    def yesterdays(self, directory):
        """The files of the last export, each marked so that a change shows."""
        os.makedirs(directory, exist_ok=True)
        for name in ALL_FILES:
            with open(os.path.join(directory, name), "wb") as old:
                old.write(b"yesterday's " + name.encode())
        return files_in(directory)

    def setUp(self):
        self.node = Node(users=50, seed=3)
        self.addCleanup(self.node.cleanup)
        os.chmod(self.node.path, 0o755)
        self.out = os.path.join(self.node.path, "lists")

    # Each returns the export directory (yesterday's files in it unless it
    # cannot hold any) and the arguments of the run.

    def no_configuration(self):
        self.node.remove("Valdrek.cfg")
        self.yesterdays(self.out)
        return self.out, {}

    def configuration_with_a_bad_number(self):
        self.node.write("Valdrek.cfg", b"BBS\r\nx\r\nthree\r\nUSER.LST\r\n")
        self.yesterdays(self.out)
        return self.out, {}

    def configuration_naming_no_user_file(self):
        self.node.write("Valdrek.cfg", b"BBS\r\nx\r\n1\r\n")
        self.yesterdays(self.out)
        return self.out, {}

    def no_user_file(self):
        self.node.remove("USER.LST")
        self.yesterdays(self.out)
        return self.out, {}

    def cut_user_file(self):
        with open(self.node.user_file, "r+b") as records:
            records.truncate(os.path.getsize(self.node.user_file) - 1000)
        self.yesterdays(self.out)
        return self.out, {}

    def user_file_of_the_other_layout(self):
        self.yesterdays(self.out)
        return self.out, {"environment": {"VALDREK_USERFILE": "tg2"}}

    def missing_directory(self):
        return os.path.join(self.node.path, "nowhere"), {}

    def directory_that_is_a_file(self):
        self.node.write("lists", b"a file")
        return self.out, {}

    def unwritable_directory(self):
        run_as = unprivileged()
        if run_as is None:
            self.skipTest("root cannot run the export as an ordinary user here")
        self.yesterdays(self.out)
        os.chmod(self.out, 0o555)
        return self.out, {"run_as": run_as}

    def full_disk(self):
        directory = tiny_file_system(self, "256k")
        self.yesterdays(directory)
        fill_up(directory)
        return directory, {}

    def disk_full_half_way(self):
        # 64 pages: yesterday's files take 38, and today's need more than the rest.
        directory = tiny_file_system(self, "256k")
        self.yesterdays(directory)
        return directory, {}

    def test_a_failed_export_keeps_the_files_from_before(self):
        cases = [
            (self.no_configuration, 3, "Valdrek.cfg cannot be opened: No such file or directory"),
            (self.configuration_with_a_bad_number, 3, "Valdrek.cfg: line 3 is not a whole number"),
            (self.configuration_naming_no_user_file, 3, "Valdrek.cfg names no user file in line 4"),
            (self.no_user_file, 4, "the user file USER.LST cannot be opened: No such file or directory"),
            (self.cut_user_file, 4, "the user file USER.LST is cut short: {size} bytes are not at least 2 "
                                    "whole records of 2089 bytes"),
            (self.user_file_of_the_other_layout, 4, "the user file USER.LST is not a Telegard USER.LST of 893-byte "
                                                    "records: it looks like a Telegard user base: name its kind, "
                                                    "--userbase 2089:USER.LST"),
            (self.missing_directory, 5, "the export directory {dir} does not exist"),
            (self.directory_that_is_a_file, 5, "the export directory {dir} is not a directory"),
            (self.unwritable_directory, 5, "cannot write into the export directory {dir}: Permission denied"),
            (self.full_disk, 6, "{dir}/rank01.ans could not be written: No space left on device; "
                                "the files from before are kept"),
            (self.disk_full_half_way, 6, re.compile(r"{dir}/rank\d\d\.(ans|asc) could not be written: No space left "
                                                    r"on device; the files from before are kept")),
        ]
        for setup, code, message in cases:
            with self.subTest(setup.__name__):
                self.setUp()
                directory, options = setup()
                before = files_in(directory) if os.path.isdir(directory) else None
                result = run_export(self.node, directory, **options)
                self.assertEqual(result.returncode, code, result.stderr)
                told = result.stderr.decode()
                if isinstance(message, str):
                    size = os.path.getsize(self.node.user_file) if os.path.exists(self.node.user_file) else 0
                    self.assertEqual(told, "valdrek: " + message.format(dir=directory, size=size) + "\n")
                else:
                    self.assertRegex(told, "^valdrek: " + message.pattern.format(dir=re.escape(directory)) + "\n$")
                self.assertEqual(result.stdout, b"")
                after = files_in(directory) if os.path.isdir(directory) else None
                if before is not None:
                    after.pop("filler", None)
                    before.pop("filler", None)
                self.assertEqual(after, before, "the files from before, and no other")
                self.assertIsNone(self.node.read("PROG_ERR.LOG"))

    def test_a_stop_signal_ends_the_export_as_stopped(self):
        # A FIFO as the user file holds the export in its open until the signal comes.
        self.node.remove("USER.LST")
        os.mkfifo(self.node.user_file)
        before = self.yesterdays(self.out)
        export = subprocess.Popen([os.path.abspath(DOOR), "--export", self.out], cwd=self.node.path,
                                  stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                  env=door_environment())
        self.addCleanup(export.kill)
        waiting_in_open(export.pid)
        export.send_signal(signal.SIGTERM)
        out, err = export.communicate(timeout=10)
        self.assertEqual(export.returncode, 1, err)
        self.assertEqual((out, err), (b"", b"valdrek: the export was stopped by a signal\n"))
        self.assertEqual(files_in(self.out), before)
        self.assertIsNone(self.node.read("PROG_ERR.LOG"))

    def test_a_second_export_replaces_the_files_of_the_first(self):
        old = self.yesterdays(self.out)
        result = run_export(self.node, self.out)
        self.assertEqual(result.returncode, 0, result.stderr)
        new = files_in(self.out)
        self.assertEqual(sorted(new), sorted(old))
        self.assertTrue(all(new[name] != old[name] for name in old))

    def test_export_needs_its_directory(self):
        result = run_export(self.node, "")
        self.assertEqual(result.returncode, 5)
        missing = subprocess.run([os.path.abspath(DOOR), "--export"], cwd=self.node.path, capture_output=True,
                                 env=door_environment())
        self.assertEqual(missing.returncode, os.EX_USAGE)
        self.assertEqual(missing.stderr.decode(), "valdrek: option '--export' requires an argument\n"
                                                  "Try 'valdrek --help' for more information.\n")


# The ranking's date and time, which differ between two runs of one ranking.
RANKING_TIMES = re.compile(rb"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d|\d\d:\d\d|\d{1,2} [A-Z][a-z]+ \d{4}")
FAULTS_LIBRARY = os.environ.get("VALDREK_FAULTS_LIBRARY", "build/tests/faults/libvaldrek-faults.so")


class ExportsAtOnce(unittest.TestCase):
    """Two exports of two boards, whose rankings differ, into one directory
    at once (two nodes' events, an event and cron): the directory holds the
    whole set of one of them after each, never a mix."""

    def setUp(self):
        self.boards = []
        self.sets = []
        for seed in (3, 4):
            node = Node(users=300, seed=seed)
            self.addCleanup(node.cleanup)
            alone = os.path.join(node.path, "alone")
            os.mkdir(alone)
            self.assertEqual(run_export(node, alone).returncode, 0)
            self.boards.append(node)
            self.sets.append(self.comparable(files_in(alone)))
        self.assertNotEqual(self.sets[0]["rank01.ans"], self.sets[1]["rank01.ans"], "the rankings differ")
        self.out = tempfile.mkdtemp(prefix="valdrek-export-")
        self.addCleanup(shutil.rmtree, self.out, ignore_errors=True)

    @staticmethod
    def comparable(files):
        return {name: RANKING_TIMES.sub(b"(time)", data) for name, data in files.items()}

    def whose(self):
        """Which board's set the directory holds: 0 or 1, None for a mix."""
        now = self.comparable(files_in(self.out))
        return next((board for board, files in enumerate(self.sets) if now == files), None)

    def start(self, board, environment=None):
        return subprocess.Popen([os.path.abspath(DOOR), "--export", self.out], cwd=self.boards[board].path,
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                env=door_environment(environment))

    def test_an_export_that_comes_in_the_middle_of_another_waits_for_it(self):
        # The first is held for a while before its nineteenth rename, half of
        # its files in place; the second starts meanwhile.
        trace = os.path.join(self.boards[0].path, "faults.trace")
        first = self.start(0, {"LD_PRELOAD": os.path.abspath(FAULTS_LIBRARY), "VALDREK_FAULT": "rename:19:PAUSE",
                               "VALDREK_FAULT_PAUSE_MS": "1500", "VALDREK_FAULTS_TRACE": trace})
        self.addCleanup(first.kill)
        deadline = time.monotonic() + 10
        while not (os.path.exists(trace) and b"-> PAUSE" in read_file(trace)):
            self.assertLess(time.monotonic(), deadline, "the first export never reached its renames")
            time.sleep(0.01)
        second = self.start(1)
        self.addCleanup(second.kill)
        for export in (first, second):
            out, err = export.communicate(timeout=30)
            self.assertEqual((export.returncode, out, err), (0, b"", b""))
        self.assertEqual(self.whose(), 1, "the second export's set, whole, written after the first")

    def test_exports_started_together_leave_one_whole_set(self):
        for round_number in range(10):
            with self.subTest(round=round_number):
                exports = [self.start(board) for board in (round_number % 2, 1 - round_number % 2)]
                for export in exports:
                    out, err = export.communicate(timeout=30)
                    self.assertEqual((export.returncode, out, err), (0, b"", b""))
                self.assertIsNotNone(self.whose(), "a mix of the two rankings")
                self.assertEqual([name for name in os.listdir(self.out) if name.startswith(".valdrek-")], [])


if __name__ == "__main__":
    unittest.main()
