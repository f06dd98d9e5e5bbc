"""The history and its periods with the real door: the period key on the
caller's screen and the periods' files of the export against an oracle of
their own over a history the test writes (snapshots of earlier days, as the
door would have taken them); the exclusion list and the sysop's setting;
fifty runs taking the day's snapshot at once; and histories that cannot be
kept (a full disk, a folder the door may not write, a file cut short or of
garbage), with which the call goes on with the all-time lists and one log
entry."""

import datetime
import fcntl
import json
import os
import re
import shutil
import signal
import stat
import subprocess
import tempfile
import threading
import time
import unittest

from door import DOOR, DoorSession, Node, NodeTestCase, door_environment, fill_up, tiny_file_system, unprivileged
from history import COUNTERS, HEADINGS, PERIODS, counts_of, day_number, period_start, period_users, write_history
from screens import KEY_BAR, LINE, bulletin_header, bulletin_rows
from user_list import LETTERS, TITLES, exported, ranked_lists, read_users

BBS_NAME = "History Test BBS"
SQLITE_PENDING_BYTE = 0x40000000
PATIENCE = 60.0
FAULTS_LIBRARY = os.environ.get("VALDREK_FAULTS_LIBRARY", "build/tests/faults/libvaldrek-faults.so")
LIST_FILES = [f"rank{number:02}.{kind}" for number in range(1, 19) for kind in ("ans", "asc")]
PERIOD_FILES = [f"rank{number:02}-{period}.{kind}" for period in PERIODS for number in range(1, 19)
                for kind in ("ans", "asc")]


def keys_row(period_entry):
    """Row 18: T's entry when there is one, then Y's in the next 38 columns."""
    standing = "     (Y) - Your Standing"
    return period_entry.ljust(38) + standing if period_entry else standing


def at_menu(terminal):
    return terminal.cursor() == (20, 39) and "<---" in terminal.row(20)


def at_key_bar(terminal):
    return terminal.cursor() == (22, 1) and terminal.row(22).startswith(KEY_BAR)


def title_row(text):
    left = (76 - len(text)) - (76 - len(text)) // 2
    return "\u251c" + LINE * left + text + LINE * (76 - len(text) - left) + "\u2524"


def centred(text):
    return " " * ((79 - len(text)) // 2) + text


def run_door(node, *arguments, environment=None, run_as=()):
    return subprocess.run([*run_as, os.path.abspath(DOOR), *arguments], cwd=node.path, stdin=subprocess.DEVNULL,
                          capture_output=True, env=door_environment(environment), timeout=PATIENCE)


def earlier_snapshots(users, today):
    """Snapshots of three earlier days (40 days ago, the month's first, the
    week's Monday, those before today), each user a little behind the user
    file in every counter, more so the older the day."""
    days = sorted({today - 40, period_start("month", today), period_start("week", today)} - {today})
    days = [day for day in days if day < today]
    snapshots = {}
    for index, day in enumerate(days):
        behind = len(days) - index
        snapshots[day] = {
            user.number: {name: max(0, user.values[name] - behind * ((user.number * (place + 3)) % 7))
                          for place, name in enumerate(COUNTERS)}
            for user in users}
    return snapshots


class HistoryNode:
    """A node with a history of earlier days and the oracle's lists for it."""

    def __init__(self, users=80, seed=21, environment=None):
        self.node = Node(users=users, seed=seed, bbs_name=BBS_NAME)
        self.users = read_users(self.node.user_file)
        self.today = day_number(datetime.date.today())
        self.snapshots = earlier_snapshots(self.users, self.today)
        self.history = os.path.join(self.node.path, "Valdrek.db")
        write_history(self.history, self.users, self.snapshots)
        self.environment = {"VALDREK_HISTORY": "ON", **(environment or {})}

    def lists(self, period=None):
        if period is None:
            return ranked_lists(self.users)
        return ranked_lists(period_users(self.users, self.snapshots, self.today, period))


class PeriodKey(NodeTestCase):
    def setUp(self):
        self.board = HistoryNode()
        self.addCleanup(self.board.node.cleanup)
        self.door = self.session(self.board.node, environment=self.board.environment)
        self.door.wait_for(at_menu, what="the menu")
        self.terminal = self.door.terminal

    def rstripped(self, row):
        return self.terminal.row(row).rstrip()

    def bulletin(self, letter, lists, heading):
        """Shows the bulletin of the letter and checks it against the lists."""
        number = LETTERS.index(letter) + 1
        self.door.send(letter.encode())
        self.door.wait_for(at_key_bar, timeout=PATIENCE, what=f"bulletin {letter}")
        self.assertEqual(self.rstripped(3), bulletin_header(BBS_NAME, number))
        self.assertEqual(self.rstripped(4), centred(heading) if heading else "")
        for row, text in bulletin_rows(lists, number).items():
            self.assertEqual(self.rstripped(row), text, f"{heading or 'all time'}, bulletin {letter}, row {row}")
        self.door.send(b" ")
        self.door.wait_for(at_menu, what="the menu")

    def turn(self, title, entry):
        before = len(self.door.snapshot())
        self.door.send(b"t")
        self.door.wait_for_bytes(before + 1)
        self.door.wait_for(lambda terminal: at_menu(terminal) and terminal.row(2).rstrip() == title_row(title),
                           what=f"the menu of{title}")
        self.assertEqual(self.rstripped(18), keys_row(entry))

    def test_t_turns_the_lists_to_this_month_this_week_and_back(self):
        self.assertEqual(self.rstripped(2), title_row(" Valdrek "))
        self.assertEqual(self.rstripped(18), keys_row("     (T) - This Month's Lists"))
        self.assertEqual([self.terminal.colour(18, column) for column in range(6, 12)], [3, 11, 3, 3, 9, 11])
        self.bulletin("E", self.board.lists(), None)
        self.turn(" Valdrek: This Month ", "     (T) - This Week's Lists")
        for letter in "AEGO":
            self.bulletin(letter, self.board.lists("month"), "This Month")
        self.turn(" Valdrek: This Week ", "     (T) - All-Time Lists")
        for letter in "CFR":
            self.bulletin(letter, self.board.lists("week"), "This Week")
        self.turn(" Valdrek ", "     (T) - This Month's Lists")
        self.bulletin("E", self.board.lists(), None)
        self.door.send(b"q")
        code, _ = self.door.wait_exit(timeout=PATIENCE)
        self.assertEqual(code, 0)
        self.assertIsNone(self.board.node.read("PROG_ERR.LOG"))
        self.assertEqual(counts_of(self.board.history, f"SELECT count(*) FROM snapshots WHERE day = {self.board.today}"),
                         [(1,)])


class WithoutAHistory(NodeTestCase):
    def test_t_writes_nothing_and_no_file_appears(self):
        node = self.node(users=30, seed=5)
        door = self.session(node)
        door.wait_for(at_menu, what="the menu")
        self.assertEqual(door.terminal.row(18).rstrip(), keys_row(""))
        before = door.snapshot()
        door.send(b"tT")
        door.send(b"q")
        door.wait_exit(timeout=PATIENCE)
        self.assertEqual(door.snapshot()[len(before):].count(b"\x1b[19;39H"), 2, "each T only moves the cursor")
        self.assertEqual(sorted(os.listdir(node.path)), ["DORINFO1.DEF", "USER.LST", "Valdrek.cfg"])


class ExportWithAHistory(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.board = HistoryNode()
        cls.out = tempfile.mkdtemp(prefix="valdrek-export-")
        cls.result = run_door(cls.board.node, "--export", cls.out, environment=cls.board.environment)

    @classmethod
    def tearDownClass(cls):
        cls.board.node.cleanup()
        shutil.rmtree(cls.out, ignore_errors=True)

    def read(self, name):
        with open(os.path.join(self.out, name), "rb") as source:
            return source.read()

    def test_every_period_has_its_files_beside_the_all_time_ones(self):
        self.assertEqual(self.result.returncode, 0, self.result.stderr)
        self.assertEqual((self.result.stdout, self.result.stderr), (b"", b""))
        self.assertEqual(sorted(os.listdir(self.out)), sorted(LIST_FILES + PERIOD_FILES + ["index.html", "lists.json"]))

    def test_a_periods_bulletin_files_hold_its_lists(self):
        for period in PERIODS:
            lists = self.board.lists(period)
            for number in range(1, 19):
                with self.subTest(period=period, list=number):
                    plain = self.read(f"rank{number:02}-{period}.asc").decode("cp437")
                    rows = plain.lstrip("\f").split("\r\n")
                    self.assertEqual(rows[2], bulletin_header(BBS_NAME, number))
                    self.assertEqual(rows[3], centred(HEADINGS[period]))
                    self.assertEqual(rows[7:17], list(bulletin_rows(lists, number).values()))
                    ansi = self.read(f"rank{number:02}-{period}.ans")
                    self.assertIn(b"\x1b[", ansi)
                    self.assertIn(HEADINGS[period].encode(), ansi)

    def test_lists_json_holds_the_periods(self):
        document = json.loads(self.read("lists.json"))
        self.assertEqual([period["period"] for period in document["periods"]], PERIODS)
        for period in document["periods"]:
            key = period["period"]
            with self.subTest(period=key):
                self.assertEqual(period["title"], HEADINGS[key])
                self.assertEqual(datetime.date.fromisoformat(period["from"]),
                                 datetime.date(1970, 1, 1) + datetime.timedelta(period_start(key, self.board.today)))
                lists = self.board.lists(key)
                for entry in period["lists"]:
                    self.assertEqual([(item["name"], item["value"]) for item in entry["entries"]],
                                     exported(lists[entry["number"]]), f"list {entry['number']}")
        all_time = ranked_lists(self.board.users)
        for entry in document["lists"]:
            self.assertEqual([(item["name"], item["value"]) for item in entry["entries"]],
                             exported(all_time[entry["number"]]))

    def test_index_html_shows_every_period(self):
        import html5lib
        page = self.read("index.html")
        html5lib.HTMLParser(strict=True).parse(page)
        checked = subprocess.run(["tidy", "-q", "-errors", "-utf8"], input=page, capture_output=True)
        self.assertEqual(checked.returncode, 0, checked.stderr.decode())
        text = page.decode("utf-8")
        for forbidden in ("<script", "src=", "http:", "https:", "@import", "url("):
            self.assertNotIn(forbidden, text)
        for period in PERIODS:
            self.assertIn(f'<label for="pick-{period}">{HEADINGS[period]}</label>', text)
            self.assertIn(f'<section class="period" id="{period}" aria-label="{HEADINGS[period]}">', text)
            for number in range(1, 19):
                self.assertTrue(f'<section class="list" id="{period}-list-{number}"' in text, (period, number))


class ExclusionAndSysop(unittest.TestCase):
    def test_an_excluded_name_is_in_no_list_and_the_sysop_in_every_top_list(self):
        node = Node(users=60, seed=9)
        self.addCleanup(node.cleanup)
        users = read_users(node.user_file)
        top = ranked_lists(users)[1][0][0]
        node.write("EXCLUDE.TXT", (top.lower() + "\r\n").encode("cp437"))
        out = tempfile.mkdtemp(prefix="valdrek-export-")
        self.addCleanup(shutil.rmtree, out, True)
        result = run_door(node, "--export", out, environment={"VALDREK_HISTORY": "ON", "VALDREK_EXCLUDE": "exclude.txt",
                                                             "VALDREK_RANK_SYSOP": "on"})
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(os.path.join(out, "lists.json"), encoding="utf-8") as source:
            document = json.load(source)
        every = [document["lists"]] + [period["lists"] for period in document["periods"]]
        names = {item["name"] for lists in every for entry in lists for item in entry["entries"]}
        self.assertNotIn(top, names)
        for entry in document["lists"]:
            if entry["number"] % 2 == 1 and entry["number"] != 5:  # the sysop made one call
                self.assertEqual(entry["entries"][0]["name"], "THE SYSOP", entry["title"])

    def test_an_exclusion_list_that_cannot_be_read(self):
        node = Node(users=20, seed=9)
        self.addCleanup(node.cleanup)
        out = tempfile.mkdtemp(prefix="valdrek-export-")
        self.addCleanup(shutil.rmtree, out, True)
        result = run_door(node, "--export", out, environment={"VALDREK_EXCLUDE": "MISSING.TXT"})
        self.assertEqual(result.returncode, 3)
        self.assertEqual(result.stderr, b"valdrek: the exclusion list MISSING.TXT: No such file or directory\n")
        self.assertEqual(os.listdir(out), [])
        # A call goes on, with every name, after one entry in the log.
        door = DoorSession(node, {"VALDREK_EXCLUDE": "MISSING.TXT"})
        self.addCleanup(door.close)
        door.wait_for(at_menu, timeout=PATIENCE, what="the menu")
        door.send(b"q")
        self.assertEqual(door.wait_exit(timeout=PATIENCE)[0], 0)
        log = node.read("PROG_ERR.LOG").decode("cp437").split("\r\n")
        self.assertEqual(log[1:], ["Exclusion List Not Read", "Node : 01", "MISSING.TXT: No such file or directory", ""])


class ManyAtOnce(unittest.TestCase):
    def test_fifty_callers_share_one_history(self):
        source = Node(users=250, seed=17)
        self.addCleanup(source.cleanup)
        shared = tempfile.mkdtemp(prefix="valdrek-history-")
        self.addCleanup(shutil.rmtree, shared, True)
        history = os.path.join(shared, "Valdrek.db")
        callers = []
        for _ in range(50):
            node = Node(users=None)
            self.addCleanup(node.cleanup)
            node.write("Valdrek.cfg", ("Valdrek Test BBS\r\nstatistics\r\n1\r\n" + source.user_file + "\r\n").encode())
            caller = DoorSession(node, {"VALDREK_HISTORY": history})
            self.addCleanup(caller.close)
            callers.append(caller)
        for index, caller in enumerate(callers):
            with self.subTest(node=index):
                caller.wait_for(at_menu, timeout=PATIENCE, what="the menu")
                self.assertEqual(caller.terminal.row(18).rstrip(), keys_row("     (T) - This Month's Lists"))
                caller.send(b"q")
        for index, caller in enumerate(callers):
            with self.subTest(node=index):
                self.assertEqual(caller.wait_exit(timeout=PATIENCE), (0, "Fossil detected\nNormal termination\n"))
                self.assertIsNone(caller.node.read("PROG_ERR.LOG"))
        today = day_number(datetime.date.today())
        self.assertEqual(counts_of(history, "SELECT day, users FROM snapshots"), [(today, len(read_users(source.user_file)))])

    def test_fifty_nightly_snapshots_at_once_on_a_new_history(self):
        node = Node(users=400, seed=3)
        self.addCleanup(node.cleanup)
        before = set(os.listdir(node.path))
        start = threading.Barrier(50)
        results = [None] * 50

        def snapshot(index):
            start.wait()
            results[index] = run_door(node, "--snapshot", "--history", "ON")

        threads = [threading.Thread(target=snapshot, args=(index,)) for index in range(50)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join(PATIENCE)
        for index, result in enumerate(results):
            with self.subTest(run=index):
                self.assertEqual((result.returncode, result.stdout, result.stderr), (0, b"", b""))
        history = os.path.join(node.path, "Valdrek.db")
        users = len(read_users(node.user_file))
        self.assertEqual(counts_of(history, "SELECT count(*), sum(users), sum(rows) FROM snapshots"), [(1, users, users)])
        self.assertEqual(counts_of(history, "SELECT count(*) FROM counts"), [(users,)])
        self.assertIsNone(node.read("PROG_ERR.LOG"))
        # The runs that did not make the history left nothing of their own.
        left = set(os.listdir(node.path)) - before - {"Valdrek.db", "Valdrek.db-wal", "Valdrek.db-shm"}
        self.assertEqual(left, set())


    def test_a_stop_signal_while_another_run_holds_the_history_ends_the_snapshot_at_once(self):
        node = Node(users=40, seed=3)
        self.addCleanup(node.cleanup)
        # An empty history held as SQLite holds the byte it locks to write:
        # the snapshot waits for it, up to its bound of seconds.
        with open(os.path.join(node.path, "Valdrek.db"), "wb") as held:
            fcntl.lockf(held, fcntl.LOCK_EX, 1, SQLITE_PENDING_BYTE)
            door = subprocess.Popen([os.path.abspath(DOOR), "--snapshot", "--history", "ON"], cwd=node.path,
                                    stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                    env=door_environment(None))
            time.sleep(1.0)
            signalled = time.monotonic()
            door.send_signal(signal.SIGTERM)
            out, err = door.communicate(timeout=PATIENCE)
            ended = time.monotonic() - signalled
        self.assertEqual((door.returncode, out, err), (1, b"", b"valdrek: the snapshot was stopped by a signal\n"))
        self.assertLess(ended, 0.2)


class InterruptedSyncs(unittest.TestCase):
    def test_a_sync_a_signal_cuts_short_is_made_again(self):
        """SQLite syncs the day's snapshot itself: an fsync that fails with
        EINTR, once or every time, is made again, a bounded number of times."""
        for every, code, taken in ((None, 0, 1), ("1", 5, 0)):
            with self.subTest(every=every):
                node = Node(users=40, seed=13)
                self.addCleanup(node.cleanup)
                users = read_users(node.user_file)
                today = day_number(datetime.date.today())
                history = os.path.join(node.path, "Valdrek.db")
                write_history(history, users, earlier_snapshots(users, today))
                faults = {"LD_PRELOAD": os.path.abspath(FAULTS_LIBRARY), "VALDREK_FAULT": "fsync:1:EINTR",
                          "VALDREK_FAULTS_TRACE": os.path.join(node.path, "faults.trace")}
                if every:
                    faults["VALDREK_FAULT_EVERY"] = every
                result = run_door(node, "--snapshot", "--history", "ON", environment=faults)
                self.assertEqual(result.returncode, code, result.stderr)
                self.assertEqual(counts_of(history, f"SELECT count(*) FROM snapshots WHERE day = {today}"), [(taken,)])
                with open(os.path.join(node.path, "faults.trace")) as trace:
                    self.assertIn(" -> EINTR", trace.read(), "the fault was made")


class BrokenHistories(unittest.TestCase):
    """Each case breaks the history; the call goes on with the all-time
    lists and no T, logs one entry and ends as without a history, and the
    export writes the all-time files and says why once."""

    def node(self, path=None):
        node = Node(users=40, seed=13, bbs_name=BBS_NAME, path=path)
        self.addCleanup(node.cleanup)
        return node

    def yesterdays_history(self, node, path):
        users = read_users(node.user_file)
        today = day_number(datetime.date.today())
        write_history(path, users, earlier_snapshots(users, today))

    # Each returns the node, the history's setting, the words that run the
    # door, and the reason the log must give (a pattern).

    def garbage(self):
        node = self.node()
        node.write("Valdrek.db", os.urandom(3 * 4096))
        return node, "ON", (), re.escape("Valdrek.db is not a history of the door")

    def cut_short(self):
        node = self.node()
        self.yesterdays_history(node, os.path.join(node.path, "Valdrek.db"))
        os.truncate(os.path.join(node.path, "Valdrek.db"), 4096 + 512)
        return node, "ON", (), re.escape("Valdrek.db: database disk image is malformed")

    def folder_the_door_may_not_write(self):
        run_as = unprivileged()
        if run_as is None:
            self.skipTest("root cannot run the door as an ordinary user here")
        node = self.node()
        os.chmod(node.path, 0o777)
        folder = os.path.join(node.path, "history")
        os.mkdir(folder)
        self.yesterdays_history(node, os.path.join(folder, "Valdrek.db"))
        os.chmod(folder, 0o555)
        return node, "history/Valdrek.db", run_as, r"history/Valdrek\.db: (unable to open database file|attempt to write a readonly database).*"

    def full_disk(self):
        folder = tiny_file_system(self, "256k")
        node = self.node()
        history = os.path.join(folder, "Valdrek.db")
        self.yesterdays_history(node, history)
        fill_up(folder)
        return node, history, (), re.escape(history) + ": (database or disk is full|disk I/O error).*"

    def test_the_call_goes_on_with_the_all_time_lists(self):
        for setup in (self.garbage, self.cut_short, self.folder_the_door_may_not_write, self.full_disk):
            with self.subTest(setup.__name__):
                node, setting, run_as, reason = setup()
                before = node.read("Valdrek.db")
                door = DoorSession(node, {"VALDREK_HISTORY": setting}, run_as=run_as)
                self.addCleanup(door.close)
                door.wait_for(at_menu, timeout=PATIENCE, what="the menu")
                self.assertEqual(door.terminal.row(18).rstrip(), keys_row(""))
                door.send(b"E")
                door.wait_for(at_key_bar, timeout=PATIENCE, what="bulletin E")
                for row, text in bulletin_rows(ranked_lists(read_users(node.user_file)), 5).items():
                    self.assertEqual(door.terminal.row(row).rstrip(), text, f"row {row}")
                door.send(b" q")
                self.assertEqual(door.wait_exit(timeout=PATIENCE), (0, "Fossil detected\nNormal termination\n"))
                log = node.read("PROG_ERR.LOG").decode("cp437").split("\r\n")
                self.assertEqual(log[1:3], ["History Not Kept", "Node : 01"])
                self.assertRegex(log[3], "^" + reason + "$")
                self.assertEqual(log[4:], [""], "one entry")
                if setup in (self.garbage, self.cut_short):
                    self.assertEqual(node.read("Valdrek.db"), before, "a file the door cannot read stays as it was")
                # The export: the all-time files, one line, the code as without a history.
                out = tempfile.mkdtemp(prefix="valdrek-export-")
                self.addCleanup(shutil.rmtree, out, True)
                os.chmod(out, 0o777)
                result = run_door(node, "--export", out, environment={"VALDREK_HISTORY": setting}, run_as=run_as)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertRegex(result.stderr.decode(), "^valdrek: the history is not kept: " + reason + "\n$")
                self.assertEqual(sorted(os.listdir(out)), sorted(LIST_FILES + ["index.html", "lists.json"]))
                # And the nightly snapshot tells it by its exit code.
                result = run_door(node, "--snapshot", environment={"VALDREK_HISTORY": setting}, run_as=run_as)
                self.assertEqual(result.returncode, 6 if setup in (self.garbage, self.cut_short) else 5, result.stderr)


if __name__ == "__main__":
    unittest.main()
