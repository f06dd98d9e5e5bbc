"""A log that cannot be written: a full disk (/dev/full behind the log's
name, a tiny tmpfs filled up), a log name taken by a directory, a node
directory without write permission, the file size limit reached. The door still ends with an exit code,
the run-time's fault for the failed append, and the console names the file
and the reason first."""

import os
import re
import shutil
import unittest

from door import DoorSession, Node, fill_up, run_without_caller, tiny_file_system, unprivileged

DATE_LINE = re.compile(r"Date : \d\d-\d\d-\d\d At \d\d:\d\d:\d\d")
CARRIER_ENTRY = ["Program Termination", "Node : 01", "Carrier Lost"]
WRITE_FAULT = ["Run-time error occurred", "Node : 01", "Exitcode = 101", "I/O ERROR      :Disk write error",
               "Address of error:"]
ADDRESS_LINES = [re.compile(r"  Segment: [0-9A-F]{4}"), re.compile(r"  Offset:  [0-9A-F]{4}")]
NO_SPACE = "No space left on device"


def runtime_error(code):
    return re.compile(rf"Runtime error {code} at [0-9A-F]{{4}}:[0-9A-F]{{4}}\.")


def at_menu(terminal):
    return terminal.cursor() == (20, 39) and "<---" in terminal.row(20)


class UnwritableLog(unittest.TestCase):
    def tiny_file_system(self):
        return tiny_file_system(self)

    def node(self, path=None):
        node = Node(users=None, path=path)
        self.addCleanup(node.cleanup)
        return node

    # Each breaks the node's PROG_ERR.LOG; the node, the arguments for the
    # door's run, and what the log must hold afterwards (None: no file).

    def log_on_dev_full(self):
        node = self.node()
        os.symlink("/dev/full", os.path.join(node.path, "PROG_ERR.LOG"))
        return node, {}, None

    def log_name_taken_by_a_directory(self):
        node = self.node()
        os.mkdir(os.path.join(node.path, "PROG_ERR.LOG"))
        return node, {}, None

    def read_only_node_directory(self):
        run_as = unprivileged()
        if run_as is None:
            self.skipTest("root cannot run the door as an ordinary user here")
        node = self.node()
        os.chmod(node.path, 0o555)
        return node, {"run_as": run_as}, None

    def full_file_system(self):
        node = self.node(self.tiny_file_system())
        fill_up(node.path)
        return node, {}, None

    def full_file_system_with_room_for_part_of_an_entry(self):
        node = self.node(self.tiny_file_system())
        older = b"An older entry\r\n" * 255  # 4080 bytes: its block has 16 left
        node.write("PROG_ERR.LOG", older)
        fill_up(node.path)
        return node, {}, older

    def file_size_limit(self, room):
        """An older log, and the door run with a file size limit that leaves room bytes."""
        if shutil.which("prlimit") is None:
            self.skipTest("no prlimit")
        node = self.node()
        older = b"An older entry\r\n" * 64
        node.write("PROG_ERR.LOG", older)
        return node, {"run_as": ("prlimit", f"--fsize={len(older) + room}")}, older

    def log_at_the_file_size_limit(self):
        return self.file_size_limit(0)

    def log_with_room_for_part_of_an_entry_below_the_limit(self):
        return self.file_size_limit(16)

    def test_the_console_names_the_log_and_the_reason(self):
        cases = [
            (self.log_on_dev_full, 101, NO_SPACE),
            (self.log_name_taken_by_a_directory, 5, "Is a directory"),
            (self.read_only_node_directory, 5, "Permission denied"),
            (self.full_file_system, 101, NO_SPACE),
            (self.full_file_system_with_room_for_part_of_an_entry, 101, NO_SPACE),
            (self.log_at_the_file_size_limit, 101, "File too large"),
            (self.log_with_room_for_part_of_an_entry_below_the_limit, 101, "File too large"),
        ]
        for setup, exit_code, reason in cases:
            with self.subTest(setup.__name__):
                node, options, log_before = setup()
                caller = DoorSession(node, **options)
                self.addCleanup(caller.close)
                caller.wait_for(at_menu, what="the menu")
                caller.hang_up()
                code, console = caller.wait_exit(timeout=10)
                self.assertEqual(code, exit_code, console)
                lines = console.split("\n")
                self.assertEqual(lines[0], "Fossil detected")
                # The node has no user file: the call goes on and says so first.
                self.assertEqual(lines.pop(1), "valdrek: the user file USER.LST cannot be opened: "
                                               "No such file or directory")
                self.assertRegex(lines[1], DATE_LINE)
                self.assertEqual(lines[2:6], CARRIER_ENTRY + ["PROG_ERR.LOG could not be written: " + reason])
                self.assertRegex(lines[6], runtime_error(exit_code))
                self.assertEqual(lines[7:], [""])
                log = node.read("PROG_ERR.LOG") if os.path.isfile(os.path.join(node.path, "PROG_ERR.LOG")) else None
                if log_before is None:
                    self.assertIn(log, (None, b""))
                else:
                    self.assertTrue(log.startswith(log_before), "the older entries are kept")

    def test_an_unwritable_debug_log_is_named_before_the_report(self):
        for both in (False, True):
            with self.subTest(error_log_on_dev_full_too=both):
                node = self.node()
                os.symlink("/dev/full", os.path.join(node.path, "KQ_Debug.Log"))
                if both:
                    os.symlink("/dev/full", os.path.join(node.path, "PROG_ERR.LOG"))
                result = run_without_caller(node, {"KQ_DEBUG": "ON"})
                self.assertEqual(result.returncode, 101)
                lines = result.stdout.decode("cp437").split("\n")
                self.assertEqual(lines[0], "KQ_Debug.Log could not be written: " + NO_SPACE)
                self.assertRegex(lines[1], DATE_LINE)
                self.assertEqual(lines[2:7], WRITE_FAULT)
                for pattern, line in zip(ADDRESS_LINES, lines[7:9]):
                    self.assertRegex(line, pattern)
                if both:
                    self.assertEqual(lines[9], "PROG_ERR.LOG could not be written: " + NO_SPACE)
                    self.assertRegex(lines[10], runtime_error(101))
                    self.assertEqual(lines[11:], [""])
                else:
                    self.assertEqual(lines[9:], [""])
                    log = node.read("PROG_ERR.LOG").decode("cp437").split("\r\n")
                    self.assertEqual(log[1:6], WRITE_FAULT)
                    self.assertEqual(log[6:8], lines[7:9])


if __name__ == "__main__":
    unittest.main()
