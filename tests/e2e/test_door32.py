"""DOOR32.SYS as Linux BBS packages write it, each way they hand over the
caller: an inherited socket carrying telnet (Mystic, Magicka), Synchronet's
own passthru socket carrying plain bytes, a pseudo-terminal on standard input and output (Mystic under
forkpty), comm type 0 from a BBS that gives a stdio door its caller
(Synchronet's standard I/O), no descriptor at all (ENiGMA), and broken
files. The BBS writes the file into a node directory of its own; the door
runs in its directory, where its own files stay."""

import os
import shlex
import shutil
import socket
import subprocess
import time
import unittest

from ansi_bbs import AnsiBbsTerminal
from door import AS_A_SHELL_JOB, DATE_LINE, DOOR, DoorSession, Node, door_environment
from drop_files import door32_file
from screens import KEY_BAR, bulletin_header
from test_local_session import TmuxPane, eventually
from user_list import LETTERS

BBS_NAME = "Valdrek Test BBS"
IAC, WILL, DO, SB, SE = 255, 251, 253, 250, 240
TOP_CALLERS = bulletin_header(BBS_NAME, LETTERS.index("E") + 1).strip()


def at_menu(terminal):
    return terminal.cursor() == (20, 39) and "<---" in terminal.row(20)


class Door32(unittest.TestCase):
    def setUp(self):
        self.node = Node(users=60, bbs_name=BBS_NAME)
        self.addCleanup(self.node.cleanup)
        # The BBS's node directory, not the door's: no DORINFO1.DEF to fall back on.
        self.node.remove("DORINFO1.DEF")
        self.drop_dir = os.path.join(self.node.path, "node3")
        os.mkdir(self.drop_dir)
        self.drop_path = os.path.join(self.drop_dir, "DOOR32.SYS")

    def write_drop(self, data, name="DOOR32.SYS"):
        self.drop_path = os.path.join(self.drop_dir, name)
        with open(self.drop_path, "wb") as out:
            out.write(data)

    def run_local(self, keys):
        """The door on the drop file with keys piped in: a local session, or a quick end."""
        return subprocess.run([os.path.abspath(DOOR), self.drop_path], cwd=self.node.path, input=keys,
                              capture_output=True, env=door_environment(), timeout=10)

    def assert_local_end(self, result):
        self.assertEqual(result.returncode, 0)
        self.assertNotIn(b"\x1b[", result.stdout)  # nothing was sent to a caller
        # No minutes left, or few: the first minute tick ends it, if it comes before the Q.
        self.assertTrue(result.stdout.endswith(b"Normal termination\n") or
                        result.stdout.endswith(b"Time limit exceeded\n"), result.stdout)

    def stay_on_the_line(self, door):
        door.wait_for(at_menu, what="the menu on the caller's line")
        door.send(b"q")
        self.assertEqual(door.wait_exit(), (0, "Fossil detected\nNormal termination\n"))

    def assert_own_files_at_home(self):
        self.assertEqual(sorted(os.listdir(self.drop_dir)), [os.path.basename(self.drop_path)])

    def test_a_socket_door_inherits_a_telnet_socket(self):
        door = DoorSession(self.node, arguments=[os.path.join(self.drop_dir, "door32.sys")], inherited=True,
                           environment={"KQ_DEBUG": "ON"},
                           before_start=lambda fd: self.write_drop(door32_file(handle=str(fd)), "door32.sys"))
        self.addCleanup(door.close)
        self.assertGreater(door.line_descriptor, 2)
        door.wait_for(at_menu, what="the menu")
        sent = door.snapshot()
        # The door's negotiation: it will echo and suppress go-ahead, in binary.
        for command in (bytes([IAC, WILL, 1]), bytes([IAC, WILL, 3]), bytes([IAC, DO, 0])):
            self.assertIn(command, sent)
        # The caller's terminal type, whose "a" is no key, then E.
        door.send(bytes([IAC, SB, 24, 0]) + b"a" + bytes([IAC, SE, IAC, 241]))
        time.sleep(0.3)
        self.assertNotIn(b"Top Posters", door.snapshot()[len(sent):])
        door.send(b"e")
        door.wait_for_text(TOP_CALLERS)
        door.send(b" ")
        door.wait_for(at_menu, what="the menu again")
        door.send(b"q")
        code, console = door.wait_exit()
        self.assertEqual((code, console), (0, "Fossil detected\nNormal termination\n"))
        self.assertIsNone(self.node.read("PROG_ERR.LOG"))
        self.assertIn(b"Searching For " + self.drop_path.encode(), self.node.read("KQ_Debug.Log"))
        self.assert_own_files_at_home()

    def test_synchronets_passthru_socket_carries_plain_bytes_and_others_telnet(self):
        # Synchronet speaks telnet to the caller itself: it strips the caller's
        # IAC sequences (a caller's IAC IAC reaches the door as one 0xFF) and
        # doubles each 0xFF the door sends. The harness plays its side.
        cases = [("Synchronet BBS for Linux  Version 3.22a", [], False),
                 ("Mystic BBS 1.12", [], True),
                 ("ENiGMA 0.0.14", [], True),
                 ("Synchronet BBS for Linux  Version 3.22a", ["--line", "dropfile,telnet"], True),
                 ("Mystic BBS 1.12", ["--line", "dropfile,plain"], False)]
        name = "Valdrek\u00a0Test BBS"  # CP437 0xFF
        for software, line, telnet in cases:
            with self.subTest(software=software, line=line):
                self.node.write("Valdrek.cfg", (name + "\r\nstatistics\r\n1\r\nUSER.LST\r\n").encode("cp437"))
                door = DoorSession(self.node, arguments=[*line, self.drop_path], inherited=True,
                                   before_start=lambda fd: self.write_drop(door32_file(handle=str(fd),
                                                                                       software=software)))
                self.addCleanup(door.close)
                door.wait_for(at_menu, what="the menu")
                door.send(b"\xff" + b"e" if not telnet else b"e")
                door.wait_for(lambda t: t.cursor() == (22, 1) and t.row(22).startswith(KEY_BAR), what="bulletin E")
                if not telnet:
                    self.assertEqual(door.terminal.row(3).rstrip(), bulletin_header(name, LETTERS.index("E") + 1))
                sent = door.snapshot()
                self.assertEqual(bytes([IAC, WILL, 1]) in sent, telnet)
                self.assertEqual(b"\xff\xff" in sent, telnet, "0xFF doubled")
                self.assertIn(b"\xff", sent)
                door.send(b" ")
                door.wait_for(at_menu, what="the menu again")
                door.send(b"q")
                self.assertEqual(door.wait_exit(), (0, "Fossil detected\nNormal termination\n"))

    @unittest.skipIf(shutil.which("tmux") is None, "tmux is not installed")
    def test_wwiv_gives_the_time_left_in_seconds(self):
        # The bar counts the minute under way as gone, whatever the drop file: 60 minutes show 59.
        cases = [("WWIV 5.9.0.3692", "3600", " 59 Min"), ("WWIV 5.9.0.3692", "3659", " 59 Min"),
                 ("Mystic BBS 1.12", "45", " 44 Min"), ("Synchronet BBS for Linux  Version 3.22a", "45", " 44 Min")]
        for software, left, shown in cases:
            with self.subTest(software=software, left=left):
                self.write_drop(door32_file(comm_type="0", handle="0", software=software, minutes=left))
                job = shlex.join([*AS_A_SHELL_JOB, os.path.abspath(DOOR), self.drop_path])
                pane = TmuxPane(f"cd '{self.node.path}' && {job}; exec sleep 60")
                self.addCleanup(pane.close)
                rows = eventually(lambda: (lambda r: r if r[20].strip().endswith("<---") and "Time Left" in r[24]
                                           else None)(pane.rows()), "the menu and the status bar")
                self.assertRegex(rows[24], "Time Left :" + shown + "$")
                pane.keys("q")
                pane.close()

    def test_a_pseudo_terminal_on_handle_0_carries_no_telnet(self):
        self.write_drop(door32_file(handle="0", software="Mystic BBS 1.12"))
        door = DoorSession(self.node, arguments=[self.drop_path], pty=True, console_on_line=True)
        self.addCleanup(door.close)
        door.wait_for_sent(b"\x1b[")
        # A line end after the key, so that a terminal still in line mode passes it on too.
        door.send(b"e\r")
        door.wait_for_sent(TOP_CALLERS.encode("cp437"))
        door.send(b"q\r")
        self.assertEqual(door.wait_exit(), (0, ""))
        self.assertNotIn(bytes([IAC, WILL]), door.received)
        self.assertIsNone(self.node.read("PROG_ERR.LOG"))
        self.assert_own_files_at_home()

    def test_comm_type_0_with_a_terminal_from_the_bbs_is_a_caller(self):
        self.write_drop(door32_file(comm_type="0", handle="-1"))
        door = DoorSession(self.node, arguments=[self.drop_path], pty=True, console_on_line=True)
        self.addCleanup(door.close)
        door.send(b"e\r")
        door.wait_for_sent(TOP_CALLERS.encode("cp437"))
        door.send(b"q\r")
        self.assertEqual(door.wait_exit(), (0, ""))
        # The caller's screen, not the sysop's: no status bar.
        self.assertNotIn(b"Time Left", door.received)

    def test_comm_type_0_on_the_sysops_own_terminal_stays_local(self):
        self.write_drop(door32_file(comm_type="0", handle="0"))
        door = DoorSession(self.node, arguments=[self.drop_path], pty=True, console_on_line=True, run_as=AS_A_SHELL_JOB)
        self.addCleanup(door.close)
        # The local screen with the sysop's status bar.
        door.wait_for_sent(b"Time Left")
        door.send(b"q")
        self.assertEqual(door.wait_exit(), (0, ""))

    def test_comm_type_0_with_a_socket_on_standard_input_is_a_caller(self):
        self.write_drop(door32_file(comm_type="0", handle="0", end="\r\n"))
        door = DoorSession(self.node, arguments=[self.drop_path])
        self.addCleanup(door.close)
        self.stay_on_the_line(door)

    def test_comm_type_0_with_keys_piped_in_is_a_local_session(self):
        self.write_drop(door32_file(comm_type="0", handle="0"))
        self.assert_local_end(self.run_local(b"q"))

    def test_no_descriptor_at_all_is_standard_input_and_output(self):
        # What ENiGMA writes, CR LF: it hands the caller over on standard input and output.
        self.write_drop(door32_file(handle="-1", software="ENiGMA 0.0.14", end="\r\n"))
        door = DoorSession(self.node, arguments=[self.drop_path])
        self.addCleanup(door.close)
        self.stay_on_the_line(door)

    def test_enigma_socket_io_connects_to_the_port_it_listens_on(self):
        # ENiGMA's io: socket, args ["--line", "tcp:127.0.0.1:{srvPort}", "{dropFilePath}"].
        self.write_drop(door32_file(handle="-1", software="ENiGMA 0.0.14", end="\r\n"))
        with socket.socket() as server:
            server.bind(("127.0.0.1", 0))
            server.listen(1)
            port = server.getsockname()[1]
            process = subprocess.Popen([os.path.abspath(DOOR), "--line", f"tcp:127.0.0.1:{port}", self.drop_path],
                                       cwd=self.node.path, stdin=subprocess.DEVNULL,
                                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=door_environment())
            self.addCleanup(process.kill)
            server.settimeout(10)
            caller, _ = server.accept()
            with caller:
                terminal = AnsiBbsTerminal()
                caller.settimeout(10)
                while not at_menu(terminal):
                    terminal.feed(caller.recv(65536))
                caller.sendall(b"q")
                console = process.communicate(timeout=10)[0]
        self.assertEqual(process.returncode, 0)
        self.assertEqual(console, b"Fossil detected\nNormal termination\n")

    @unittest.skipIf(shutil.which("tmux") is None, "tmux is not installed")
    def test_the_sysop_sees_the_caller_on_page_4(self):
        # Comm type 0 on the sysop's own terminal, the door started as a
        # shell starts a job: a local session.
        self.write_drop(door32_file(comm_type="0", handle="0"))
        exit_file = os.path.join(self.node.path, "exit.txt")
        job = shlex.join([*AS_A_SHELL_JOB, os.path.abspath(DOOR), self.drop_path])
        pane = TmuxPane(f"cd '{self.node.path}' && {job}; echo $? > '{exit_file}.part'; "
                        f"mv '{exit_file}.part' '{exit_file}'; exec sleep 60")
        self.addCleanup(pane.close)
        eventually(lambda: pane.rows()[20].strip().endswith("<---") and pane.rows()[24].strip(),
                   "the menu and the status bar")
        pane.keys("F4")
        rows = eventually(lambda: (lambda r: r if r[24].startswith(" Caller") else None)(pane.rows()), "page 4")
        self.assertEqual(rows[24].rstrip(), " Caller : Johnny")
        self.assertEqual(rows[25].rstrip(), " Real Name : John Smith")
        pane.keys("q")
        self.assertEqual(eventually(lambda: os.path.exists(exit_file) and self.node.read("exit.txt"), "the end"),
                         b"0\n")
        self.assertIsNone(self.node.read("PROG_ERR.LOG"))

    def test_a_caller_who_hangs_up_is_named_in_the_log(self):
        self.write_drop(door32_file(handle="-1", end="\r\n"))
        door = DoorSession(self.node, arguments=[self.drop_path])
        self.addCleanup(door.close)
        door.wait_for(at_menu, what="the menu")
        door.hang_up()
        code, console = door.wait_exit()
        self.assertEqual(code, 0)
        entry = ["Program Termination", "Node : 03", "User : Johnny", "Carrier Lost"]
        lines = console.split("\n")
        self.assertEqual(lines[0], "Fossil detected")
        self.assertRegex(lines[1], DATE_LINE)
        self.assertEqual(lines[2:], [*entry, "Carrier lost", ""])
        log = self.node.read("PROG_ERR.LOG").decode("cp437").split("\r\n")
        self.assertRegex(log[0], DATE_LINE)
        self.assertEqual(log[1:], [*entry, ""])

    def test_broken_files(self):
        fd_not_open = 57
        cases = [
            ("a handle that is not open", door32_file(handle=str(fd_not_open)),
             [f"DOOR32.SYS: descriptor {fd_not_open} is not open", "\x07WARNING!  Fossil not detected"]),
            ("a handle that is no number", door32_file(handle="socket"),
             ["DOOR32.SYS: bad handle 'socket'", "\x07WARNING!  Fossil not detected"]),
            ("a file of one line", b"2\n", ["DOOR32.SYS: bad handle ''", "\x07WARNING!  Fossil not detected"]),
        ]
        for name, data, console in cases:
            with self.subTest(name):
                self.write_drop(data)
                result = self.run_local(b"")
                self.assertEqual(result.returncode, 0)
                self.assertEqual(result.stdout.decode("cp437").split("\n"), [*console, "Normal termination", ""])
                self.assertIsNone(self.node.read("PROG_ERR.LOG"))

    def test_empty_and_garbled_files_are_local_sessions(self):
        for name, data in [("empty", b""), ("no numbers", door32_file(comm_type="telnet", handle="x",
                                                                      minutes="lots", emulation="ANSI"))]:
            with self.subTest(name):
                self.write_drop(data)
                self.assert_local_end(self.run_local(b"q"))


if __name__ == "__main__":
    unittest.main()
