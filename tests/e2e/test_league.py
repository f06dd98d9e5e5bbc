"""A league of three boards of different kinds (a Telegard file, a
Synchronet base, an ENiGMA base): each makes its signed packet; two binkd
nodes on loopback carry two of them to the hub's inbound and the league
back, the third comes by a plain directory. The hub's lists.json against
an oracle merging the three bases' own lists; a member's caller reads the
league's Top Callers with W; a tampered packet and a replayed old one are
refused and logged, and the league is as without them. Then the HTTP
recipe: curl fetches a member's packet from a web server on loopback."""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

from door import DOOR, DoorSession, Node, door_environment
from league import BinkdNode, flow_name, free_port, merged_lists
from screens import bulletin_header, bulletin_rows
from user_list import ranked_lists
from user_list import read_users as read_telegard
from userbase_enigma import read_users as read_enigma
from userbase_synchronet import read_users as read_synchronet

HUB_ADDRESS = "2:1/1"
BOARDS_ADDRESS = "2:1/2"


def run(node_path, *arguments, environment=None):
    return subprocess.run([os.path.abspath(DOOR), *arguments], cwd=node_path, stdin=subprocess.DEVNULL,
                          capture_output=True, env=door_environment(environment), timeout=60)


def read_bytes(path):
    with open(path, "rb") as source:
        return source.read()


def lists_of(document):
    return {entry["number"]: [(item["name"], item["value"]) for item in entry["entries"]]
            for entry in document["lists"]}


def at_menu(terminal):
    return terminal.cursor() == (20, 39) and "<---" in terminal.row(20)


def shown_in_bulletin(lists):
    """The names as a bulletin shows them: code page 437, 36 characters."""
    return {number: [(name.encode("cp437", "replace").decode("cp437")[:36], value) for name, value in entries]
            for number, entries in lists.items()}


class Board:
    def __init__(self, test, name, kind, user_file, generator, seed):
        self.name = name
        self.environment = {"VALDREK_USERFILE": kind}
        self.node = Node(users=60, seed=seed, bbs_name=name, user_file=user_file, generator_args=generator)
        test.addCleanup(self.node.cleanup)
        made = run(self.node.path, "--league-key")
        test.assertEqual(made.returncode, 0, made.stderr)
        self.key = made.stdout.decode().strip()

    def packet(self, test, path, export=None):
        """The packet alone, or after the export's files into EXPORT, as the nightly event writes it."""
        arguments = ("--league-packet", path) if export is None else ("--export", export, "--league-packet", path)
        made = run(self.node.path, *arguments, environment=self.environment)
        test.assertEqual(made.returncode, 0, made.stderr)
        test.assertEqual(made.stderr, b"")

    def nightly_export(self, test, export, path):
        """The node set up once in valdrek.ini: the export alone writes the packet too."""
        self.node.write("valdrek.ini", f"userbase = {self.environment['VALDREK_USERFILE']}\n"
                                       f"league-packet = {path}\n".encode())
        made = run(self.node.path, "--export", export)
        test.assertEqual((made.returncode, made.stderr), (0, b""))


class League(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="valdrek-league-")
        self.addCleanup(shutil.rmtree, self.work, True)
        self.boards = [
            Board(self, "Telegard Tavern", "2089", "USER.LST", (), 41),
            Board(self, "Sync Station", "synchronet", "user.tab", ("--format", "synchronet", "--deleted", "8"), 42),
            Board(self, "Enigma Engine", "enigma", "user.sqlite3", ("--format", "enigma", "--utf8-names", "8"), 43),
        ]
        self.hub = Node(users=None, bbs_name="Loopback League")
        self.addCleanup(self.hub.cleanup)
        # The hub ranks no users: its name is all it is set up with.
        self.hub.remove("Valdrek.cfg")
        self.hub.write("valdrek.ini", b"bbs-name = Loopback League\n")
        made = run(self.hub.path, "--league-key")
        self.assertEqual(made.returncode, 0, made.stderr)
        self.hub_key = made.stdout.decode().strip()
        self.members = os.path.join(self.hub.path, "MEMBERS")
        with open(self.members, "w") as members:
            for board in self.boards:
                members.write(f"{board.key} {board.name}\n")
        self.inbox = os.path.join(self.work, "inbox")
        self.published = os.path.join(self.work, "www")
        os.makedirs(self.inbox)
        os.makedirs(self.published)

    def merge(self):
        return run(self.hub.path, "--league-merge", self.inbox, "--league-members", self.members,
                   "--export", self.published)

    def oracle(self):
        telegard, synchronet, enigma = (board.node.user_file for board in self.boards)
        return merged_lists([(self.boards[0].name, ranked_lists(read_telegard(telegard))),
                             (self.boards[1].name, ranked_lists(read_synchronet(synchronet))),
                             (self.boards[2].name, ranked_lists(read_enigma(enigma)))])

    def published_lists(self):
        with open(os.path.join(self.published, "lists.json"), encoding="utf-8") as source:
            return json.load(source)

    def test_packets_by_binkd_and_a_directory_merge_into_the_league_a_caller_reads(self):
        hub_port, boards_port = free_port(), free_port()
        hub_mail = BinkdNode(os.path.join(self.work, "hub-binkd"), HUB_ADDRESS, hub_port, BOARDS_ADDRESS, boards_port)
        boards_mail = BinkdNode(os.path.join(self.work, "boards-binkd"), BOARDS_ADDRESS, boards_port,
                                HUB_ADDRESS, hub_port)
        self.addCleanup(hub_mail.stop)
        # The first night, by plain directories: what a replay will be older than.
        for index, board in enumerate(self.boards[:2]):
            board.packet(self, os.path.join(self.inbox, f"board{index}.pkt"))
        own = os.path.join(self.work, "enigma-export")
        os.makedirs(own)
        self.boards[2].nightly_export(self, own, os.path.join(self.inbox, "board2.pkt"))
        self.assertIn("lists.json", os.listdir(own))
        old = read_bytes(os.path.join(self.inbox, "board0.pkt"))
        first = self.merge()
        self.assertEqual((first.returncode, first.stderr), (0, b""))
        # The second night: two boards' packets go by binkd, each with ^ (sent, then removed).
        spool = os.path.join(self.work, "spool")
        os.makedirs(spool)
        with open(os.path.join(boards_mail.outbound(), flow_name(HUB_ADDRESS) + ".flo"), "w") as flow:
            for index in (0, 1):
                path = os.path.join(spool, f"board{index}.pkt")
                self.boards[index].packet(self, path)
                flow.write(f"^{path}\n")
        # The packet named on the command line instead.
        self.boards[2].packet(self, os.path.join(self.inbox, "board2.pkt"), export=own)
        hub_mail.serve()
        boards_mail.poll(HUB_ADDRESS)
        arrived = sorted(os.listdir(hub_mail.inbound()))
        self.assertEqual(arrived, ["board0.pkt", "board1.pkt"])
        for name in arrived:
            os.replace(os.path.join(hub_mail.inbound(), name), os.path.join(self.inbox, name))
        second = self.merge()
        self.assertEqual((second.returncode, second.stderr), (0, b""))
        document = self.published_lists()
        self.assertTrue(document["league"])
        self.assertEqual(lists_of(document), self.oracle())
        for entry in document["lists"]:
            self.assertEqual(entry["boards"], [board.name for board in self.boards])
        # The league goes back on hold for the boards' node, fetched on its next call.
        with open(os.path.join(hub_mail.outbound(), flow_name(BOARDS_ADDRESS) + ".hlo"), "w") as flow:
            flow.write(os.path.join(self.published, "league.json") + "\n")
        boards_mail.poll(HUB_ADDRESS)
        hub_mail.stop()
        league_file = os.path.join(self.boards[0].node.path, "league.json")
        shutil.copy(os.path.join(boards_mail.inbound(), "league.json"), league_file)

        telegard = self.boards[0]
        telegard.node.write("valdrek.ini", f"league-file = {league_file}\nleague-hub-key = {self.hub_key}\n".encode())
        door = DoorSession(telegard.node)
        self.addCleanup(door.close)
        door.wait_for(at_menu, what="the menu")
        self.assertEqual(door.terminal.row(18).rstrip(), "     (Y) - Your Standing                   (W) - League Lists")
        door.send(b"w")
        door.wait_for(lambda t: "(W) - Board's Lists" in t.row(18), what="the league's menu")
        door.send(b"e")
        door.wait_for(lambda t: t.row(3).rstrip() == bulletin_header("Loopback League", 5), what="Top Callers")
        self.assertEqual(door.terminal.row(4).strip(), "League")
        for row, text in bulletin_rows(shown_in_bulletin(self.oracle()), 5).items():
            self.assertEqual(door.terminal.row(row).rstrip(), text, f"row {row}")
        door.send(b" ")
        door.wait_for(at_menu, what="the menu again")
        door.send(b"q")
        self.assertEqual(door.wait_exit()[0], 0)

        # A third night with a replayed old packet and a tampered new one: refused, logged, no change.
        before = lists_of(self.published_lists())
        with open(os.path.join(self.inbox, "board0-again.pkt"), "wb") as replay:
            replay.write(old)
        tampered = read_bytes(os.path.join(self.inbox, "board1.pkt")).replace(b'"made":', b'"made":1', 1)
        with open(os.path.join(self.inbox, "board1-tampered.pkt"), "wb") as forged:
            forged.write(tampered)
        third = self.merge()
        self.assertEqual(third.returncode, 0)
        refused = third.stderr.decode().splitlines()
        self.assertEqual(len(refused), 2, refused)
        self.assertRegex(refused[0], r"^valdrek: league packet .*/board0-again\.pkt refused: a replay: sequence \d+ "
                                     r"is not above \d+, the last accepted from Telegard Tavern$")
        self.assertRegex(refused[1], r"board1-tampered\.pkt refused: not signed by the key of Sync Station$")
        log = read_bytes(os.path.join(self.hub.path, "league.log")).decode().splitlines()
        self.assertEqual([line.split(" ", 2)[2] for line in log],
                         [line.removeprefix("valdrek: league packet ") for line in refused])
        self.assertEqual(lists_of(self.published_lists()), before)

    def test_a_league_not_signed_by_the_hub_is_not_offered(self):
        for index, board in enumerate(self.boards):
            board.packet(self, os.path.join(self.inbox, f"board{index}.pkt"))
        self.assertEqual(self.merge().returncode, 0)
        telegard = self.boards[0]
        door = DoorSession(telegard.node, environment={
            "VALDREK_LEAGUE_FILE": os.path.join(self.published, "league.json"),
            "VALDREK_LEAGUE_HUB_KEY": self.boards[1].key})
        self.addCleanup(door.close)
        door.wait_for(at_menu, what="the menu")
        self.assertEqual(door.terminal.row(18).rstrip(), "     (Y) - Your Standing")
        door.send(b"q")
        self.assertEqual(door.wait_exit()[0], 0)
        log = read_bytes(os.path.join(telegard.node.path, "PROG_ERR.LOG")).decode("cp437")
        self.assertIn("League Not Shown", log)
        self.assertIn("not signed by the hub's key", log)

    def test_the_http_recipe_fetches_packets_with_curl_and_publishes_the_league(self):
        site = os.path.join(self.work, "site")
        os.makedirs(site)
        port = free_port()
        for index, board in enumerate(self.boards):
            board.packet(self, os.path.join(site, f"board{index}.pkt"))
        with open(self.members, "w") as members:
            for index, board in enumerate(self.boards):
                members.write(f"{board.key} {board.name}\thttp://127.0.0.1:{port}/board{index}.pkt\n")
        server = subprocess.Popen([sys.executable, "-m", "http.server", "--bind", "127.0.0.1", str(port)],
                                  cwd=site, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: (server.terminate(), server.wait(timeout=10)))
        recipe = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "doc", "league-fetch.sh")
        deadline = time.monotonic() + 10
        while True:
            fetched = subprocess.run(["sh", recipe, self.members, self.inbox], capture_output=True, timeout=60)
            if fetched.returncode == 0 or time.monotonic() > deadline:
                break
            time.sleep(0.1)
        self.assertEqual(fetched.returncode, 0, fetched.stderr)
        fetched_names = sorted(os.listdir(self.inbox))
        self.assertEqual(len(fetched_names), 3, fetched_names)
        self.assertTrue(all(name.endswith(".pkt") for name in fetched_names), fetched_names)
        merged = self.merge()
        self.assertEqual((merged.returncode, merged.stderr), (0, b""))
        self.assertEqual(lists_of(self.published_lists()), self.oracle())
        self.assertTrue(os.path.exists(os.path.join(self.published, "league.json")))


if __name__ == "__main__":
    unittest.main()
