"""The door's command line: help and version, a drop file of each kind by
path in any case, --line and the order of the line's settings, and usage
errors; with the exit code and which files the door wrote where."""

import os
import select
import socket
import subprocess
import unittest

from door import DOOR, DoorSession, Node, door_environment, drop_file
from drop_files import door32_file, door_sys_file

USAGE_TAIL = "Try 'valdrek --help' for more information.\n"


def at_menu(terminal):
    return terminal.cursor() == (20, 39) and "<---" in terminal.row(20)


class CommandLine(unittest.TestCase):
    def setUp(self):
        self.node = Node(users=40)
        self.addCleanup(self.node.cleanup)
        self.drop_dir = os.path.join(self.node.path, "node2")
        os.mkdir(self.drop_dir)

    def run_door(self, arguments, environment=None):
        return subprocess.run([os.path.abspath(DOOR), *arguments], cwd=self.node.path, stdin=subprocess.DEVNULL,
                              capture_output=True, env=door_environment({"KQ_DEBUG": "ON", **(environment or {})}),
                              timeout=10)

    def door_files(self):
        return sorted(set(os.listdir(self.node.path)) - {"DORINFO1.DEF", "Valdrek.cfg", "USER.LST", "node2"})

    def test_arguments_that_run_no_door(self):
        cases = [
            (["--help"], 0, "Usage: valdrek [OPTION]... [DROPFILE]\n", ""),
            (["-h"], 0, "Usage: valdrek [OPTION]... [DROPFILE]\n", ""),
            (["--version"], 0, "valdrek ", ""),
            (["-V"], 0, "valdrek ", ""),
            (["--bogus"], os.EX_USAGE, "", "valdrek: unrecognized option '--bogus'\n" + USAGE_TAIL),
            (["-x", "DOOR.SYS"], os.EX_USAGE, "", "valdrek: invalid option -- 'x'\n" + USAGE_TAIL),
            (["DOOR32.SYS", "node2/dorinfo2.def"], os.EX_USAGE, "",
             "valdrek: a second drop file 'node2/dorinfo2.def'\n" + USAGE_TAIL),
            (["CHAIN.TXT"], os.EX_USAGE, "", "valdrek: 'CHAIN.TXT' is not a drop file the door reads "
                                             "(DORINFOn.DEF, DOOR32.SYS or DOOR.SYS)\n" + USAGE_TAIL),
            (["--line"], os.EX_USAGE, "", "valdrek: option '--line' requires an argument\n" + USAGE_TAIL),
            (["--line", "modem:1", "DOOR.SYS"], os.EX_USAGE, "",
             "valdrek: --line: unknown channel 'modem:1'\n" + USAGE_TAIL),
        ]
        for arguments, code, out, err in cases:
            with self.subTest(arguments=arguments):
                result = self.run_door(arguments)
                self.assertEqual(result.returncode, code)
                self.assertTrue(result.stdout.decode().startswith(out), result.stdout)
                if not out:
                    self.assertEqual(result.stdout, b"")
                self.assertEqual(result.stderr.decode(), err)
                self.assertEqual(self.door_files(), [])

    def test_a_missing_drop_file_by_path_is_logged_by_its_path_in_the_working_directory(self):
        # DORINFOn.DEF keeps the lines BBS tools match.
        cases = [("DOOR32.SYS", "Cannot Find {path}", "{path} file not found"),
                 ("door.sys", "Cannot Find {path}", "{path} file not found"),
                 ("DORINFO2.DEF", "Cannot Find Dorinfo1.def", "Dorinfo1.Def file not found")]
        for name, logged, told in cases:
            with self.subTest(name):
                missing = os.path.join(self.drop_dir, name)
                logged, told = logged.format(path=missing), told.format(path=missing)
                result = self.run_door([missing])
                self.assertEqual(result.returncode, 0)
                self.assertTrue(result.stdout.decode().endswith(f"{logged}\n{told}\n"), result.stdout)
                self.assertEqual(self.door_files(), ["KQ_Debug.Log", "PROG_ERR.LOG"])
                self.assertTrue(self.node.read("PROG_ERR.LOG").endswith(f"Node : 01\r\n{logged}\r\n".encode()))
                self.assertIn(b"Could not find " + missing.encode(), self.node.read("KQ_Debug.Log"))
                self.assertEqual(os.listdir(self.drop_dir), [])

    def test_each_kind_by_path_whatever_its_case(self):
        # Node 11's DORINFO file, named in capitals by the BBS and in small letters on disk.
        cases = [("dorinfoa.def", "node2/DORINFOA.DEF", drop_file(board="Other Board")),
                 ("DOOR32.SYS", "node2/door32.sys", door32_file(comm_type="0", handle="0")),
                 ("Door.Sys", "node2/DOOR.SYS", door_sys_file())]
        for on_disk, given, data in cases:
            with self.subTest(given):
                self.node.write(os.path.join("node2", on_disk), data)
                self.node.remove("DORINFO1.DEF")
                door = DoorSession(self.node, arguments=[given])
                self.addCleanup(door.close)
                door.wait_for(at_menu, what="the menu")
                door.send(b"q")
                self.assertEqual(door.wait_exit(), (0, "Fossil detected\nNormal termination\n"))
                self.node.write("DORINFO1.DEF", drop_file())
                os.remove(os.path.join(self.drop_dir, on_disk))

    def test_the_line_comes_from_the_command_line_then_fossil_com1_then_the_handle(self):
        pairs = {name: socket.socketpair() for name in ("handle", "fossil", "option")}
        self.addCleanup(lambda: [end.close() for pair in pairs.values() for end in pair])
        fd = {name: pair[1].fileno() for name, pair in pairs.items()}
        path = os.path.join(self.drop_dir, "DOOR32.SYS")
        self.node.write(path, door32_file(handle=str(fd["handle"])))
        cases = [
            ("--line first", ["--line", f"fd:{fd['option']}"], {"FOSSIL_COM1": f"fd:{fd['fossil']}"}, "option"),
            ("then FOSSIL_COM1", [], {"FOSSIL_COM1": f"fd:{fd['fossil']}"}, "fossil"),
            ("an empty FOSSIL_COM1 is none", [], {"FOSSIL_COM1": ""}, "handle"),
            ("then the handle", [], {}, "handle"),
        ]
        for name, arguments, environment, expected in cases:
            with self.subTest(name):
                process = subprocess.Popen([os.path.abspath(DOOR), *arguments, path], cwd=self.node.path,
                                           stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                           stderr=subprocess.DEVNULL, pass_fds=tuple(fd.values()),
                                           env=door_environment(environment))
                self.addCleanup(process.kill)
                callers = {pair[0]: name for name, pair in pairs.items()}
                ready, _, _ = select.select(list(callers), [], [], 10)
                self.assertEqual([callers[end] for end in ready], [expected], [end.recv(100) for end in ready])
                pairs[expected][0].sendall(b"q")
                self.assertEqual(process.wait(10), 0)
                for end in callers:
                    end.setblocking(False)
                    try:
                        while end.recv(65536):
                            pass
                    except BlockingIOError:
                        pass


if __name__ == "__main__":
    unittest.main()
