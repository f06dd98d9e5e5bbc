"""A sysop's first-day mistakes with the user base, for every kind: a base
the call cannot open, a long path on line 4 of Valdrek.cfg, a base named
as another kind or as none. Each gives one clear line (the console and
PROG_ERR.LOG in a call, standard error in an export) and creates nothing."""

import os
import shutil
import subprocess
import tempfile
import unittest

from door import DATE_LINE, MAKE_USERLST, NodeTestCase, door_environment, DOOR


def at_menu(terminal):
    return terminal.cursor() == (20, 39) and "<---" in terminal.row(20)


# The kind, make-userlst's format for it, the file's name, the package as
# the door names it. Mystic's 42 records are 63 of WWIV's, so the sizes fit both.
KINDS = [
    ("2089", "2089", "USER.LST", "Telegard", 40),
    ("tg2", "tg2", "USER.LST", "Telegard", 40),
    ("synchronet", "synchronet", "user.tab", "Synchronet", 40),
    ("mystic", "mystic-1.12", "users.dat", "Mystic", 41),
    ("wwiv", "wwiv", "user.lst", "WWIV", 40),
    ("enigma", "enigma", "user.sqlite3", "ENiGMA", 40),
]


def article(package):
    return "an" if package.startswith("E") else "a"


class SysopMistakes(NodeTestCase):
    def base_node(self, generator_format, name, users, folder="data"):
        node = self.node(users=None, user_file=os.path.join(folder, name))
        os.makedirs(os.path.join(node.path, folder), exist_ok=True)
        subprocess.run([MAKE_USERLST, "--format", generator_format, "--users", str(users), node.user_file],
                       check=True, stdout=subprocess.DEVNULL)
        return node

    def export(self, node, *arguments):
        out = tempfile.mkdtemp(prefix="valdrek-export-")
        self.addCleanup(shutil.rmtree, out, True)
        result = subprocess.run([os.path.abspath(DOOR), *arguments, "--export", out], cwd=node.path,
                                stdin=subprocess.DEVNULL, capture_output=True,
                                env=door_environment({"mysticbbs": ""}), timeout=60)
        return result, sorted(os.listdir(out))

    def test_a_base_of_another_kind_is_named_with_the_kind_it_looks_like(self):
        for kind, generator_format, name, package, users in KINDS:
            node = self.base_node(generator_format, name, users)
            before = sorted(os.listdir(node.path))
            path = os.path.join("data", name)
            hint = f": it looks like {article(package)} {package} user base: name its kind, --userbase {kind}:{path}\n"
            for named, *_ in KINDS:
                if named == kind:
                    continue
                with self.subTest(base=kind, named=named):
                    result, files = self.export(node, "--userbase", f"{named}:{path}")
                    told = result.stderr.decode("cp437")
                    self.assertEqual(result.returncode, 4, told)
                    self.assertEqual(told.count("\n"), 1, told)
                    self.assertTrue(told.startswith("valdrek: ") and told.endswith(hint), told)
                    self.assertIn(path, told[:-len(hint)], "the line names the file")
                    self.assertEqual(files, [], "no list written")
                    self.assertEqual(sorted(os.listdir(node.path)), before, "nothing created")

    def test_a_call_that_forgets_the_kind_names_the_file_and_the_likely_kind(self):
        for kind, generator_format, name, package, users in KINDS[1:]:
            with self.subTest(base=kind):
                node = self.base_node(generator_format, name, users)
                path = os.path.join("data", name)
                door = self.session(node)
                code, console = door.wait_exit()
                self.assertEqual(code, 100, console)
                told = (f"the user file {path} is not a Telegard USER.LST of 2089-byte records: it looks like "
                        f"{article(package)} {package} user base: name its kind, --userbase {kind}:{path}")
                self.assertEqual(console.split("\n")[1], "valdrek: " + told)
                log = node.read("PROG_ERR.LOG").decode("cp437").split("\r\n")
                self.assertEqual(log[1:5], ["Run-time error occurred", "Node : 01", "Exitcode = 100",
                                            "I/O ERROR      :Disk read error, read past eof on Typed File"])
                self.assertEqual(log[-2:], [told, ""])
                self.assertFalse(os.path.exists(os.path.join(node.path, "Valdrek.db")))

    def test_a_call_without_its_base_goes_on_and_tells_the_console_and_the_log(self):
        for kind, _, name, package, _ in KINDS:
            with self.subTest(kind=kind):
                node = self.node(users=None)
                path = os.path.join("data", name)
                door = self.session(node, arguments=("--userbase", f"{kind}:{path}"))
                door.wait_for(at_menu, what="the menu")
                door.send(b"q")
                code, console = door.wait_exit()
                called = f"the user file {path}" if package == "Telegard" else f"the {package} user base {path}"
                self.assertEqual((code, console), (0, f"Fossil detected\nvaldrek: {called} cannot be opened: "
                                                      "No such file or directory\nNormal termination\n"))
                log = node.read("PROG_ERR.LOG").decode("cp437").split("\r\n")
                self.assertRegex(log[0], DATE_LINE)
                self.assertEqual(log[1:], ["User Base Not Read", "Node : 01", f"Kind : {kind}", f"Path : {path}",
                                           "No such file or directory", ""])
                self.assertEqual(sorted(os.listdir(node.path)), ["DORINFO1.DEF", "PROG_ERR.LOG", "Valdrek.cfg"])

    def test_a_path_of_56_characters_on_line_4_is_ranked(self):
        folder = "a-folder-named-at-length"
        for kind, generator_format, name, _, users in KINDS:
            with self.subTest(kind=kind):
                long_folder = folder + "/" + "x" * (54 - len(folder) - len(name))
                node = self.base_node(generator_format, name, users, folder=long_folder)
                self.assertEqual(len(os.path.join(long_folder, name)), 56)
                result, files = self.export(node, "--userbase", kind)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertIn("lists.json", files)
                if kind == "2089":
                    door = self.session(node)
                    door.wait_for(at_menu, what="the menu")
                    door.send(b"q")
                    self.assertEqual(door.wait_exit(), (0, "Fossil detected\nNormal termination\n"))
                    self.assertIsNone(node.read("PROG_ERR.LOG"))


if __name__ == "__main__":
    unittest.main()
