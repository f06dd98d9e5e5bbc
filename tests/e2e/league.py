"""The league's pieces for the end-to-end tests: two binkd nodes on
loopback (each its own configuration in a temporary directory, bounded
in time), and the oracle of a merge over the boards' own lists."""

import os
import socket
import subprocess
import time

BINKD = "/usr/sbin/binkd"
PASSWORD = "loopback-only"


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class BinkdNode:
    """A binkd node in DIRECTORY: outbound outb/, inbound inb/, listening on
    127.0.0.1:PORT, with one link to PEER (address, port)."""

    def __init__(self, directory, address, port, peer_address, peer_port):
        self.directory = directory
        self.address = address
        self.port = port
        for name in ("outb", "inb", "inb-unsecure"):
            os.makedirs(os.path.join(directory, name), exist_ok=True)
        self.config = os.path.join(directory, "binkd.cfg")
        path = os.path.abspath(directory)
        with open(self.config, "w") as config:
            config.write(f"""log {path}/binkd.log
loglevel 4
conlog 0
domain fidonet {path}/outb 2
address {address}@fidonet
sysname "{address}"
sysop "Sysop"
location "Loopback"
nodeinfo 115200,TCP,BINKP
bindaddr 127.0.0.1
iport {port}
oport {peer_port}
pid-file {path}/binkd.pid
inbound {path}/inb
inbound-nonsecure {path}/inb-unsecure
node {peer_address}@fidonet 127.0.0.1:{peer_port} {PASSWORD}
try 1
""")
        self.server = None

    def outbound(self):
        return os.path.join(self.directory, "outb")

    def inbound(self):
        return os.path.join(self.directory, "inb")

    def serve(self, seconds=60):
        """The node answering calls, for at most SECONDS."""
        self.server = subprocess.Popen(["timeout", str(seconds), BINKD, "-s", "-q", self.config],
                                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL)
        port = self.port
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            with socket.socket() as probe:
                if probe.connect_ex(("127.0.0.1", port)) == 0:
                    return
            time.sleep(0.05)
        raise AssertionError("binkd does not answer")

    def poll(self, peer_address):
        """One session with the peer: what is queued goes, what is held there comes."""
        subprocess.run(["timeout", "30", BINKD, "-p", "-q", "-P", peer_address, self.config], check=True,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)

    def stop(self):
        if self.server is not None:
            self.server.terminate()
            self.server.wait(timeout=10)
            self.server = None


def flow_name(address):
    """The BSO flow file's base name of a node in the outbound: 2:1/1 is 00010001."""
    net, node = address.split(":")[1].split("/")
    return f"{int(net):04x}{int(node):04x}"


def start_value(number):
    top = number % 2 == 1
    return 0 if top else (10000000 if number >= 15 else 1000)


def taken(entries, number):
    """The places users took: the start entries at the end left out."""
    entries = list(entries)
    while entries and entries[-1] == ("None", start_value(number)):
        entries.pop()
    return entries


def merged_lists(boards):
    """BOARDS: (name, lists) in the members' order, lists as ranked_lists
    gives them. The league's lists: by value, equal values by the boards'
    order, then by each board's own order; ten, the rest start entries."""
    lists = {}
    for number in range(1, 19):
        top = number % 2 == 1
        entries = []
        for index, (board, board_lists) in enumerate(boards):
            for place, (name, value) in enumerate(taken(board_lists[number], number)):
                entries.append(((-value if top else value), index, place, f"{name} @ {board}", value))
        entries.sort()
        chosen = [(name, value) for _, _, _, name, value in entries[:10]]
        lists[number] = chosen + [("None", start_value(number))] * (10 - len(chosen))
    return lists
