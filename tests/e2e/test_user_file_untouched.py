"""The BBS's user file is only read: a session through the pass, a bulletin
and Q leaves its bytes, its times and its directory as they were, and the
door reads it while it is mode 0444 (as an ordinary user where the test runs
as root, since root may write whatever the mode says)."""

import os
import unittest

from door import DoorSession, Node, unprivileged
from screens import KEY_BAR, bulletin_rows
from user_list import ranked_lists, read_users

# The layout, the generator's words for it, the door's setting.
FORMATS = [("2089", (), {}), ("tg2", ("--format", "tg2", "--deleted", "5"), {"VALDREK_USERFILE": "tg2"})]


def at_menu(terminal):
    return terminal.cursor() == (20, 39) and "<---" in terminal.row(20)


def at_key_bar(terminal):
    return terminal.cursor() == (22, 1) and terminal.row(22).startswith(KEY_BAR)


def file_state(path):
    status = os.stat(path)
    with open(path, "rb") as source:
        data = source.read()
    return data, status.st_mode, status.st_mtime_ns, status.st_ctime_ns, status.st_ino, status.st_size


class UserFileUntouched(unittest.TestCase):
    def run_as_reader(self, node):
        """The door's command prefix, so that mode 0444 binds the door where it can."""
        run_as = unprivileged()
        if not run_as:
            return ()
        os.chmod(node.path, 0o755)
        return run_as

    def test_a_session_leaves_the_user_file_as_it_was(self):
        for layout, generator_args, environment in FORMATS:
            with self.subTest(layout=layout):
                node = Node(users=150, seed=31, generator_args=generator_args)
                self.addCleanup(node.cleanup)
                os.chmod(node.user_file, 0o444)
                lists = ranked_lists(read_users(node.user_file, layout=layout))
                before = file_state(node.user_file)
                entries = sorted(os.listdir(node.path))

                caller = DoorSession(node, environment=environment, run_as=self.run_as_reader(node))
                self.addCleanup(caller.close)
                caller.wait_for(at_menu, what="the menu")
                caller.send(b"e")
                caller.wait_for(at_key_bar, what="bulletin E")
                for row, text in bulletin_rows(lists, 5).items():
                    self.assertEqual(caller.terminal.row(row).rstrip(), text, f"row {row}")
                caller.send(b" q")
                self.assertEqual(caller.wait_exit(), (0, "Fossil detected\nNormal termination\n"))

                after = file_state(node.user_file)
                self.assertTrue(after[0] == before[0], "the user file's bytes changed")
                self.assertEqual(after[1:], before[1:], "mode, mtime, ctime, inode, size")
                self.assertEqual(sorted(os.listdir(node.path)), entries)


if __name__ == "__main__":
    unittest.main()
