"""The door on a TCP port of its own, without a BBS, as the README's inetd
and socat set-ups run it: a fixed DORINFO1.DEF in the door's directory, the
accepted connection on standard input and output, telnet on that line."""

import os
import socket
import subprocess
import time
import unittest

from ansi_bbs import AnsiBbsTerminal
from door import DOOR, Node, door_environment

IAC, WILL, DO, NOP = 255, 251, 253, 241


def at_menu(terminal):
    return terminal.cursor() == (20, 39) and "<---" in terminal.row(20)


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class DoorOnAPort(unittest.TestCase):
    def setUp(self):
        self.node = Node(users=40)
        self.addCleanup(self.node.cleanup)

    def call(self, caller):
        """A telnet caller: sees the door's offers and the menu, sends Q among negotiation of its own."""
        caller.settimeout(10)
        terminal, received = AnsiBbsTerminal(), b""
        while not at_menu(terminal):
            data = caller.recv(65536)
            self.assertTrue(data, "the door closed the line")
            received += data
            terminal.feed(data)
        self.assertIn(bytes([IAC, WILL, 1]), received)
        caller.sendall(bytes([IAC, DO, 1, IAC, NOP]) + b"q")

    def test_inetd_hands_the_door_the_connection(self):
        # inetd.conf: 2323 stream tcp nowait bbs /opt/valdrek/valdrek-inetd valdrek-inetd
        with socket.socket() as server:
            server.bind(("127.0.0.1", 0))
            server.listen(1)
            with socket.create_connection(server.getsockname()) as caller:
                accepted, _ = server.accept()
                with accepted:
                    process = subprocess.Popen([os.path.abspath(DOOR), "--line", "stdio,telnet"],
                                               cwd=self.node.path, stdin=accepted, stdout=accepted,
                                               stderr=subprocess.PIPE, env=door_environment())
                self.addCleanup(process.kill)
                self.call(caller)
                self.assertEqual(process.wait(10), 0)
                self.assertEqual(process.stderr.read(), b"Fossil detected\nNormal termination\n")
                process.stderr.close()

    def test_socat_runs_a_door_for_each_connection(self):
        port = free_port()
        # The README's line, with the test's paths; each door starts in socat's directory.
        socat = subprocess.Popen(["socat", f"TCP-LISTEN:{port},bind=127.0.0.1,reuseaddr,fork",
                                  f"EXEC:'{os.path.abspath(DOOR)} --line stdio,telnet'"],
                                 cwd=self.node.path, env=door_environment(), stderr=subprocess.DEVNULL)
        self.addCleanup(socat.wait)
        self.addCleanup(socat.terminate)
        deadline = time.monotonic() + 10
        while True:
            try:
                caller = socket.create_connection(("127.0.0.1", port))
                break
            except ConnectionRefusedError:
                self.assertLess(time.monotonic(), deadline, "socat never listened")
                time.sleep(0.05)
        with caller:
            self.call(caller)
            caller.settimeout(10)
            while caller.recv(65536):
                pass  # until the door has ended and socat closed the connection
        self.assertIsNone(self.node.read("PROG_ERR.LOG"))


if __name__ == "__main__":
    unittest.main()
