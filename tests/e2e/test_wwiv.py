"""WWIV 5's data/user.lst: the export and an ANSI call rank the base as the
oracle reads it; WWIV's lock on the file is waited for, a bounded time; a
file that is no user.lst is refused with one clear line."""

import fcntl
import math
import os
import sqlite3
import struct
import subprocess
import threading
import time
import unittest

from door import MAKE_USERLST, DoorSession, Node
from fixed_record_bases import BaseChecks, run_export
from user_list import ranked_lists
from userbase_wwiv import RECORD, read_users

BBS_NAME = "WWIV Test BBS"
USERS = 220
USER_LST = "data/user.lst"
ENVIRONMENT = {"VALDREK_USERFILE": "wwiv"}


def patch(path, record, **fields):
    """Writes fields of one record: name (bytes, NUL-terminated), inact,
    the 16-bit counters, uk and timeon (a float of seconds)."""
    offsets = {"inact": (576, "<B"), "msgpost": (694, "<H"), "emailsent": (696, "<H"), "feedbacksent": (698, "<H"),
               "emailnet": (722, "<H"), "uk": (788, "<I"), "dk": (792, "<I"), "timeon": (876, "<f")}
    with open(path, "r+b") as records:
        for field, value in fields.items():
            if field == "name":
                records.seek(record * RECORD)
                records.write(value + b"\0")
            else:
                offset, code = offsets[field]
                records.seek(record * RECORD + offset)
                records.write(struct.pack(code, value))


def wwiv_node(seed):
    """A node whose Valdrek.cfg names data/user.lst, a few users marked by
    hand at the head of the lists: 16-bit counters at their limit, network
    mail and feedback added in, float seconds beyond 32 bits of minutes and
    NaN, inactive and deleted users."""
    node = Node(users=None, bbs_name=BBS_NAME, user_file=USER_LST)
    os.makedirs(os.path.join(node.path, "data"))
    subprocess.run([MAKE_USERLST, "--format", "wwiv", "--users", str(USERS), "--seed", str(seed), "--deleted", "8",
                    "--extremes", "3", "--long-names", "4", node.user_file], check=True, stdout=subprocess.DEVNULL)
    patch(node.user_file, 2, name=b"J\x99RG M\x9aLLER", inact=0, msgpost=65535)
    patch(node.user_file, 3, name=b"INACTIVE", inact=0x02, msgpost=65535)
    patch(node.user_file, 4, name=b"DELETED", inact=0x01, msgpost=65535)
    patch(node.user_file, 5, name=b"NO TIME KEPT", inact=0, msgpost=65535, timeon=math.nan)
    patch(node.user_file, 6, name=b"NETWORKER", inact=0, emailsent=65535, feedbacksent=65535, emailnet=65535,
          uk=4000000000, timeon=1e12)
    return node


class HeldLock:
    """The BBS's flock(LOCK_EX) on user.lst, let go after some seconds."""

    def __init__(self, path, seconds):
        self.file = open(path, "rb")
        fcntl.flock(self.file, fcntl.LOCK_EX)
        self.timer = threading.Timer(seconds, self.release)
        self.timer.start()

    def release(self):
        if not self.file.closed:
            fcntl.flock(self.file, fcntl.LOCK_UN)
            self.file.close()

    def cancel(self):
        self.timer.cancel()
        self.release()


class WwivBase(unittest.TestCase, BaseChecks):
    def test_the_export_and_a_call_give_the_oracles_lists(self):
        node = wwiv_node(51)
        self.addCleanup(node.cleanup)
        users = read_users(node.user_file)
        self.assertLess(len(users), USERS * 0.95, "the base has users to leave out")
        lists = ranked_lists(users, True)
        self.assertEqual(lists[1][:2], [("JÖRG MÜLLER", 65535), ("NO TIME KEPT", 65535)])
        self.assertEqual(lists[7][0], ("NETWORKER", 16666666598))  # the float nearest to 1e12 s
        self.assertEqual(lists[13][0], ("NETWORKER", 3 * 65535))
        before = node.read(USER_LST)
        self.assert_export_gives(node, ENVIRONMENT, lists)
        self.assert_call_shows(node, {}, lists, BBS_NAME, arguments=("--userbase", "wwiv:" + USER_LST))
        self.assertEqual(node.read(USER_LST), before, "the base is only read")
        self.assertEqual(sorted(os.listdir(os.path.join(node.path, "data"))), ["user.lst"])

    def test_equal_kb_values_keep_the_lower_user_number_ahead(self):
        node = wwiv_node(54)
        self.addCleanup(node.cleanup)
        for record in range(2, os.path.getsize(node.user_file) // RECORD):
            patch(node.user_file, record, uk=700 + record % 3, dk=0 if record % 4 else 9)
        lists = ranked_lists(read_users(node.user_file), True)
        # A third of the users tie in each KB list; the oracle keeps them in file order.
        self.assertEqual(len({value for _, value in lists[15]}), 1)
        self.assertEqual(len({value for _, value in lists[16]}), 1)
        self.assertEqual([value for _, value in lists[18]], [0] * 10, "a lowest list takes 0")
        self.assertEqual([value for _, value in lists[17]], [9] * 10, "a top list takes only users above 0")
        self.assert_export_gives(node, ENVIRONMENT, lists)
        self.assert_call_shows(node, ENVIRONMENT, lists, BBS_NAME)

    def test_the_export_waits_for_the_bbss_lock(self):
        node = wwiv_node(52)
        self.addCleanup(node.cleanup)
        lists = ranked_lists(read_users(node.user_file), True)
        lock = HeldLock(node.user_file, 0.5)
        self.addCleanup(lock.cancel)
        started = time.monotonic()
        self.assert_export_gives(node, ENVIRONMENT, lists)
        self.assertGreater(time.monotonic() - started, 0.4)

    def test_a_base_that_is_no_user_lst_ends_the_export_with_code_4(self):
        node = wwiv_node(53)
        self.addCleanup(node.cleanup)
        database = os.path.join(node.path, "user.sqlite3")
        with sqlite3.connect(database) as connection:
            connection.execute("CREATE TABLE users (id INTEGER PRIMARY KEY, name TEXT)")
            connection.executemany("INSERT INTO users (name) VALUES (?)", [("USER %d" % n,) for n in range(300)])
        connection.close()
        self.assertEqual(os.path.getsize(database) % RECORD, 0, "an SQLite file of whole pages")
        generated = node.read(USER_LST)
        cases = [
            ("an SQLite database", node.read("user.sqlite3"), 0,
             "the WWIV user base data/user.lst is an SQLite database, not a WWIV user.lst: it looks like an ENiGMA "
             "user base: name its kind, --userbase enigma:data/user.lst"),
            ("a cut record", generated[:-100], 0,
             f"the WWIV user base data/user.lst: {len(generated) - 100} bytes are not a whole number of 1024-byte "
             "records: not a WWIV user.lst"),
            ("a lock the BBS holds", generated, 4,
             "the WWIV user base data/user.lst is held locked by another program: no shared lock for reading within "
             "2 seconds"),
        ]
        for what, data, locked_for, line in cases:
            with self.subTest(what):
                node.write(USER_LST, data)
                lock = HeldLock(node.user_file, locked_for) if locked_for else None
                if lock:
                    self.addCleanup(lock.cancel)
                out = os.path.join(node.path, "lists")
                os.makedirs(out, exist_ok=True)
                result = run_export(node, out, ENVIRONMENT)
                if lock:
                    lock.cancel()
                self.assertEqual(result.returncode, 4, result.stderr)
                self.assertEqual((result.stdout, result.stderr.decode()), (b"", "valdrek: " + line + "\n"))
                self.assertEqual(os.listdir(out), [], "no file written")
                self.assertIsNone(node.read("PROG_ERR.LOG"))

    def test_a_call_on_a_base_held_locked_ends_as_access_denied(self):
        node = wwiv_node(54)
        self.addCleanup(node.cleanup)
        lock = HeldLock(node.user_file, 8)
        self.addCleanup(lock.cancel)
        door = DoorSession(node, environment=ENVIRONMENT)
        self.addCleanup(door.close)
        code, console = door.wait_exit()
        self.assertEqual(code, 5)
        self.assertIn("valdrek: the WWIV user base data/user.lst is held locked by another program", console)
        self.assertIn("Exitcode = 5\r\n", node.read("PROG_ERR.LOG").decode("cp437"))


if __name__ == "__main__":
    unittest.main()
