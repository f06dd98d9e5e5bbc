"""The caller's line on a pseudo-terminal, as most Linux BBS packages run a
stdio door (forkpty, node-pty): the terminal in raw mode for the run, so that
one key is a key, unechoed, and no key is a signal; its modes back after
every kind of end; the far end closing is lost carrier."""

import signal
import termios
import time
import unittest
from concurrent.futures import ThreadPoolExecutor

from door import DATE_LINE, DoorSession, Node, NodeTestCase, drop_file
from screens import KEY_BAR

CARRIER_ENTRY = ["Program Termination", "Node : 01", "Carrier Lost"]
REJECTED = b"\x1b[19;39H"   # a key the menu does not take only moves the cursor back

IFLAG, OFLAG, CFLAG, LFLAG, _, _, CC = range(7)


def at_menu(terminal):
    return terminal.cursor() == (20, 39) and "<---" in terminal.row(20)


def at_key_bar(terminal):
    return terminal.cursor() == (22, 1) and terminal.row(22).startswith(KEY_BAR)


class PtyLine(NodeTestCase):
    session_options = {"pty": True}

    def test_the_line_is_raw_while_the_door_runs(self):
        caller = self.session(self.node(users=40))
        caller.wait_for(at_menu, what="the menu")
        modes = caller.line.modes()
        for flag in ("ICANON", "ECHO", "ECHONL", "ISIG", "IEXTEN"):
            self.assertFalse(modes[LFLAG] & getattr(termios, flag), flag)
        for flag in ("ICRNL", "INLCR", "IGNCR", "IXON", "ISTRIP", "BRKINT", "PARMRK"):
            self.assertFalse(modes[IFLAG] & getattr(termios, flag), flag)
        self.assertFalse(modes[OFLAG] & termios.OPOST)
        self.assertEqual(modes[CFLAG] & (termios.CSIZE | termios.PARENB), termios.CS8)
        self.assertEqual((modes[CC][termios.VMIN], modes[CC][termios.VTIME]), (1, 0))
        # The door's CR LF reaches the caller as it was sent.
        sent = caller.snapshot()
        self.assertIn(b"\r\n", sent)
        self.assertNotIn(b"\r\r\n", sent)
        caller.send(b"q")
        self.assertEqual(caller.wait_exit(), (0, "Fossil detected\nNormal termination\n"))

    def test_one_key_opens_a_bulletin_unechoed_and_control_keys_are_keys(self):
        caller = self.session(self.node(users=40))
        caller.wait_for(at_menu, what="the menu")
        before = len(caller.snapshot())
        caller.send(b"e")
        caller.wait_for(at_key_bar, what="bulletin E without Enter")
        self.assertTrue(caller.snapshot()[before:].startswith(b"\x0c"), "the key was not echoed")
        # The keys a terminal would make a signal, a stop of the output or an
        # edit of the line are the caller's "any key" here.
        for key in (b"\x03", b"\x13", b"\x1a", b"\x1c", b"\x7f", b"\r"):
            with self.subTest(key=key):
                caller.send(key)
                caller.wait_for(at_menu, what="the menu after the key")
                self.assertIsNone(caller.process.poll())
                caller.send(b"c")
                caller.wait_for(at_key_bar, what="bulletin C")
        caller.send(b"x")
        caller.wait_for(at_menu, what="the menu")
        # Eight bits come through whole: E with bit 7 set is not an E.
        before = len(caller.snapshot())
        caller.send(b"\xc5")
        caller.wait_for(lambda t: t.cursor() == (19, 39), what="the key turned down")
        time.sleep(0.2)
        self.assertEqual(caller.snapshot()[before:], REJECTED)
        caller.send(b"q")
        self.assertEqual(caller.wait_exit(), (0, "Fossil detected\nNormal termination\n"))

    def test_the_terminal_gets_its_modes_back_after_every_end(self):
        def wait_menu(caller):
            caller.wait_for(at_menu, what="the menu")

        def key(data):
            return lambda caller: (wait_menu(caller), caller.send(data))

        def send_signal(number):
            return lambda caller: (wait_menu(caller), caller.process.send_signal(number))

        def nothing(caller):
            pass

        def cut_user_file(node):
            with open(node.user_file, "ab") as user_file:
                user_file.write(b"\0" * 1000)

        # name, node set-up, environment, what the test does, exit code
        ends = [
            ("quit", None, {}, key(b"q"), 0),
            ("hang-up signal", None, {}, send_signal(signal.SIGHUP), 0),
            ("time used up", lambda node: node.write("DORINFO1.DEF", drop_file(minutes="1")), {}, nothing, 0),
            ("missing drop file", lambda node: node.remove("DORINFO1.DEF"), {}, nothing, 0),
            ("bad RASEM", None, {"RASEM": "/nowhere/at/all"}, nothing, 0),
            ("missing configuration", lambda node: node.remove("Valdrek.cfg"), {}, nothing, 0),
            ("cut-off user file", cut_user_file, {}, nothing, 100),
            ("stop signal", None, {}, send_signal(signal.SIGTERM), 255),
            ("fault signal", None, {}, send_signal(signal.SIGSEGV), 216),
        ]

        def run(end):
            _, set_up, environment, act, _ = end
            node = Node(users=30, seed=4)
            try:
                if set_up:
                    set_up(node)
                caller = DoorSession(node, pty=True, environment=environment)
                try:
                    act(caller)
                    code, console = caller.wait_exit()
                    return code, console, caller.line.modes_before, caller.line.modes()
                finally:
                    caller.close()
            finally:
                node.cleanup()

        with ThreadPoolExecutor(max_workers=len(ends)) as pool:
            results = list(pool.map(run, ends))
        for (name, _, _, _, exit_code), (code, console, before, after) in zip(ends, results):
            with self.subTest(end=name):
                self.assertEqual(code, exit_code, console)
                self.assertEqual(after, before)

    def test_the_far_end_closing_is_carrier_lost(self):
        # With the terminal as the door's controlling terminal the kernel also
        # sends a hang-up signal; without, the line alone tells.
        for controlling in (True, False):
            with self.subTest(controlling=controlling):
                node = self.node(users=40)
                caller = self.session(node, controlling=controlling)
                caller.wait_for(at_menu, what="the menu")
                caller.hang_up()
                code, console = caller.wait_exit(timeout=5)
                self.assertLess(caller.ended_at - caller.hung_up_at, 1.0)
                self.assertEqual(code, 0)
                lines = console.split("\n")
                self.assertEqual(lines[0], "Fossil detected")
                self.assertRegex(lines[1], DATE_LINE)
                self.assertEqual(lines[2:], CARRIER_ENTRY + ["Carrier lost", ""])
                self.assert_log(node, CARRIER_ENTRY)

if __name__ == "__main__":
    unittest.main()
