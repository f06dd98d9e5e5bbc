"""A caller who hangs up at any moment: before the first byte, after 1, 2,
4, 8, ... bytes of the session's output, and once after all of it, while
the door waits in the key bar of the bulletin asked for up front. The line's
buffer is as small as the system allows, so that the door is still writing
when most of the hang-ups come. Every run ends the same way: lost carrier,
one entry, no lingering."""

import re
import unittest
from concurrent.futures import ThreadPoolExecutor

from door import DoorSession, Node
from screens import KEY_BAR

USERS = 800    # the ranking pass between the title and the menu
KEYS = b"k"    # bulletin K straight from the menu
DATE_LINE = re.compile(r"Date : \d\d-\d\d-\d\d At \d\d:\d\d:\d\d")
CARRIER_ENTRY = ["Program Termination", "Node : 01", "Carrier Lost"]


def at_key_bar(terminal):
    return terminal.cursor() == (22, 1) and terminal.row(22).startswith(KEY_BAR)


# The driver's two ways of sending: waiting for room before every
# character (the default), and buffered output that waits inside the send.
ENVIRONMENTS = [{}, {"OUTBUFF": "ON"}]


class HangupSweep(unittest.TestCase):
    def setUp(self):
        self.user_file = Node(users=USERS, seed=21)
        self.addCleanup(self.user_file.cleanup)

    def node(self):
        node = Node(users=None)
        self.addCleanup(node.cleanup)
        node.write("Valdrek.cfg", ("Valdrek Test BBS\r\nstatistics\r\n1\r\n" +
                                   self.user_file.user_file + "\r\n").encode("cp437"))
        return node

    def reference_session(self, environment):
        """Everything the door sends up to the key bar of the bulletin."""
        node = self.node()
        door = DoorSession(node, environment, keys=KEYS)
        self.addCleanup(door.close)
        door.wait_for(at_key_bar, what="the key bar of bulletin K")
        sent = door.snapshot()
        door.hang_up()
        self.assertEqual(door.wait_exit()[0], 0)
        self.assertIn(b"\x1b[10;19H" + str(USERS).encode(), sent, "the counter ran through every user")
        return sent

    def run_hanging_up_after(self, environment, count):
        """The run's exit code, console, log, what the caller got, and the
        seconds from the hang-up to the end of the process."""
        node = self.node()
        door = DoorSession(node, environment, keys=KEYS, send_buffer=1, hang_up_after=count)
        try:
            door.wait_for_hang_up()
            code, console = door.wait_exit(timeout=10)
            lingered = door.ended_at - door.hung_up_at
            return code, console, node.read("PROG_ERR.LOG"), door.snapshot(), lingered, door.terminal
        finally:
            door.close()

    def test_every_hang_up_is_lost_carrier_with_one_entry(self):
        for environment in ENVIRONMENTS:
            with self.subTest(environment=environment):
                self.sweep(environment)

    def sweep(self, environment):
        whole_session = self.reference_session(environment)
        total = len(whole_session)
        # 0: gone before the door's first byte, the title screen still to come.
        counts = [0] + [1 << power for power in range(total.bit_length()) if 1 << power < total] + [total]
        with ThreadPoolExecutor(max_workers=4) as pool:
            results = list(pool.map(lambda count: self.run_hanging_up_after(environment, count), counts))
        for count, (code, console, log, received, lingered, terminal) in zip(counts, results):
            with self.subTest(environment=environment, hung_up_after=count):
                self.assertTrue(received == whole_session[:count],
                                f"the caller's {len(received)} bytes are not the session's first {count}")
                self.assertEqual(code, 0, console)
                lines = console.split("\n")
                self.assertEqual(lines[0], "Fossil detected")
                self.assertRegex(lines[1], DATE_LINE)
                self.assertEqual(lines[2:], CARRIER_ENTRY + ["Carrier lost", ""])
                self.assertIsNotNone(log, "no PROG_ERR.LOG")
                entry = log.decode("cp437").split("\r\n")
                self.assertRegex(entry[0], DATE_LINE)
                self.assertEqual(entry[1:], CARRIER_ENTRY + [""])
                self.assertLess(lingered, 1.0, "seconds from the hang-up to the end")
        self.assertTrue(at_key_bar(results[-1][5]), "the last run hangs up in the key bar")


if __name__ == "__main__":
    unittest.main()
