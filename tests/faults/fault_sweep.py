#!/usr/bin/python3
"""Every system call of a whole call and of a whole export, made to fail
once, and a stop or hang-up signal after each of them: the door must end as
its README says every time.

The door runs with the fault library (inject.c) preloaded. A first run of
each scenario counts its calls; then each point runs on a fresh copy of the
node: the Nth call of a kind fails with one errno, or the process gets a
signal right after its Nth call of any kind. The outcome is read from the
exit code, the console, PROG_ERR.LOG, what the caller received, the export
directory and the BBS's files, and held against the outcome the failing
call must have (expected_outcome below). A point whose call the run never
reached (a caller's line that took a screen in two writes one time and in
one the next) counts as not reached, never as passed.

    fault_sweep.py [--size ci|full] [--jobs N] [--scenario NAME]... [--verbose]

The door, make-userlst and the library come from VALDREK_DOOR,
VALDREK_MAKE_USERLST and VALDREK_FAULTS_LIBRARY. Exits 1 when a point ended
otherwise than it must."""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import door  # noqa: E402
from door import DoorSession, Node, door_environment, drop_file  # noqa: E402

LIBRARY = os.environ.get("VALDREK_FAULTS_LIBRARY", "build/tests/faults/libvaldrek-faults.so")
KINDS = ["read", "write", "open", "fsync", "rename", "lock"]
ERRNOS = ["EIO", "EINTR", "EAGAIN", "ENOSPC", "EPIPE", "ECONNRESET", "EACCES"]
RETRIED = {"EINTR", "EAGAIN"}
SIGNALS = ["SIGTERM", "SIGHUP", "SIGINT"]
ERROR_TEXTS = {"EIO": "Input/output error", "ENOSPC": "No space left on device", "EPIPE": "Broken pipe",
               "ECONNRESET": "Connection reset by peer", "EACCES": "Permission denied"}

# The DOS code the door makes of a failed call (platform/dos_errors.cpp),
# for the errnos above that are not retried.
def dos_code(error, action):
    if error == "EACCES":
        return 5
    return {"read": 100, "write": 101, "open": 5}[action]


DATE_LINE = re.compile(r"Date : \d\d-\d\d-\d\d At \d\d:\d\d:\d\d")
CARRIER_ENTRY = ["Program Termination", "Node : 01", "Carrier Lost"]
ANSI_MENU_END = b"\x1b[20;39H"
PLAIN_MENU_END = b"---> "
KEY_BAR = b" Press A Key "
TRACE_LINE = re.compile(r'^(\w+) (\d+) (\d+) (.*?)(?: "(.*)"(?:\.\.\.)?)?(?: -> (\w+))?$')
STEP_SECONDS = 15
# A missing history's first snapshot is written under a name of the run's
# own beside it, then put in place; a run never leaves one behind.
PRIVATE_HISTORY = re.compile(r"valdrek\.db\.new-\d+-\d+(-journal|-wal|-shm)?")


class Call:
    """One line of the library's trace."""

    def __init__(self, line):
        match = TRACE_LINE.match(line)
        if not match:
            raise ValueError("not a trace line: " + line)
        self.kind, number, any_number, self.target, self.bytes, self.fault = match.groups()
        self.number, self.any = int(number), int(any_number)
        self.bytes = self.bytes or ""

    def on(self, *names):
        """True when the call is on a file of one of these names (in any case)."""
        base = os.path.basename(self.target.split(" ")[0]).lower()
        return base in [name.lower() for name in names]

    def on_history(self):
        """True when the call is on the history's files, or on the first
        snapshot's file of the run's own."""
        base = os.path.basename(self.target.split(" ")[0]).lower()
        return self.on(*SnapshotScenario.history) or PRIVATE_HISTORY.fullmatch(base) is not None

    def on_node_folder(self):
        """The node directory itself, which SQLite and the history sync."""
        target = self.target.split(" ")[0]
        return target == "." or os.path.basename(target).startswith("valdrek-faults-")

    def on_line(self):
        return self.target.startswith(("socket:", "/dev/pts/"))

    def on_console(self):
        return self.target.startswith("pipe:")

    def __str__(self):
        shown = f' "{self.bytes[:30]}"' if self.bytes else ""
        return f"{self.kind} {self.number} (call {self.any}) on {self.target}{shown}"


def read_trace(path):
    try:
        with open(path, encoding="utf-8", errors="replace") as trace:
            return [Call(line.rstrip("\n")) for line in trace if line.strip()]
    except FileNotFoundError:
        return []


def file_state(path):
    try:
        status = os.stat(path)
    except FileNotFoundError:
        return None
    with open(path, "rb") as source:
        return source.read(), status.st_mtime_ns, status.st_size


def log_entries(data):
    """PROG_ERR.LOG's entries, each the list of its lines after the date line."""
    if not data:
        return []
    text = data.decode("cp437")
    if not text.endswith("\r\n"):
        return [["(no line end)", text]]
    entries = []
    for line in text[:-2].split("\r\n"):
        if DATE_LINE.fullmatch(line):
            entries.append([])
        elif entries:
            entries[-1].append(line)
        else:
            entries.append(["(no date line)", line])
    return entries


def without_dates(text):
    return DATE_LINE.sub("Date : (date)", text)


class Point:
    """A fault (KIND:N:ERRNO) or a signal after a call (any:N:SIGNAL)."""

    def __init__(self, kind, number, what):
        self.kind, self.number, self.what = kind, number, what

    def setting(self):
        return f"{self.kind}:{self.number}:{self.what}"

    def is_signal(self):
        return self.what.startswith("SIG")


class Run:
    """What one run of the door left behind."""

    def __init__(self):
        self.code = None
        self.console = ""
        self.received = b""
        self.log = None
        self.trace = []
        self.hung = False
        self.bbs_files_kept = True
        self.modes_kept = True
        self.files = {}
        self.left_behind = []
        self.stdout = b""

    def injected(self):
        return next((call for call in self.trace if call.fault), None)


class UserBase:
    """The user base of a template: its path in the node, how the door's
    messages name it, and whether SQLite reads it (after the door's own
    first open and read of its header)."""

    def __init__(self, path="USER.LST", called="the user file USER.LST", sqlite=False):
        self.path, self.called, self.sqlite = path, called, sqlite
        self.name = os.path.basename(path)
        # SQLite's write-ahead log and its index, read (and locked) beside the database in live WAL mode.
        self.names = (self.name, self.name + "-wal", self.name + "-shm") if sqlite else (self.name,)


SYNCHRONET = UserBase("data/user/user.tab", "the Synchronet user base data/user/user.tab")
ENIGMA = UserBase("db/user.sqlite3", "the ENiGMA user base db/user.sqlite3", sqlite=True)
MYSTIC = UserBase("data/users.dat", "the Mystic user base data/users.dat")
WWIV = UserBase("data/user.lst", "the WWIV user base data/user.lst")


def first_open(call, reference, user_base):
    """The door's own open of the user base, before SQLite's."""
    opens = [each.any for each in reference.trace if each.kind == "open" and each.on(user_base.name)]
    return not user_base.sqlite or call.any <= opens[0]


class Scenario:
    """A run of the door in a copy of a template node, with the settings
    added to its environment."""

    def __init__(self, template, name, settings=None, user_base=UserBase()):
        self.template, self.name, self.settings, self.user_base = template, name, settings or {}, user_base
        self.bbs_files = ("DORINFO1.DEF", "Valdrek.cfg",
                          *(os.path.join(os.path.dirname(user_base.path), name) for name in user_base.names))

    def fresh_node(self):
        path = tempfile.mkdtemp(prefix=f"valdrek-faults-{self.name}-")
        shutil.rmtree(path)
        shutil.copytree(self.template.path, path)
        with open(os.path.join(path, "DORINFO1.DEF"), "rb") as drop:
            return Node(users=None, path=path, drop=drop.read(), user_file=self.user_base.path)

    def environment(self, node, point):
        environment = {**self.settings, "LD_PRELOAD": os.path.abspath(LIBRARY),
                       "VALDREK_FAULTS_TRACE": os.path.join(node.path, "faults.trace")}
        if point is not None:
            environment["VALDREK_FAULT"] = point.setting()
        return environment

    def run(self, point=None):
        node = self.fresh_node()
        try:
            before = {name: file_state(os.path.join(node.path, name)) for name in self.bbs_files}
            result = self.run_in(node, point)
            result.trace = read_trace(os.path.join(node.path, "faults.trace"))
            result.log = node.read("PROG_ERR.LOG")
            result.bbs_files_kept = all(file_state(os.path.join(node.path, name)) == state
                                        for name, state in before.items())
            result.left_behind = sorted(name for name in os.listdir(node.path) if PRIVATE_HISTORY.fullmatch(name.lower()))
            return result
        finally:
            node.cleanup()


class CallScenario(Scenario):
    """A caller's whole call: start-up, the menu, bulletins A and K, quit;
    on a socket pair or on a pseudo-terminal that is the door's
    controlling terminal. With hang_up, the caller hangs up in bulletin A's
    key bar instead, so that the door writes its error log. The caller
    sends each key once the screen before it has come (the menu's last
    bytes are menu_end)."""

    def __init__(self, template, name, settings=None, pty=False, hang_up=False, menu_end=ANSI_MENU_END,
                 user_base=UserBase()):
        super().__init__(template, name, settings, user_base)
        self.pty, self.hang_up = pty, hang_up
        if hang_up:
            self.steps = [(menu_end, 1, b"a"), (KEY_BAR, 1, None)]
        else:
            self.steps = [(menu_end, 1, b"a"), (KEY_BAR, 1, b" "), (menu_end, 2, b"k"), (KEY_BAR, 2, b" "),
                          (menu_end, 3, b"q")]

    def run_in(self, node, point):
        result = Run()
        session = DoorSession(node, self.environment(node, point), pty=self.pty)
        try:
            for marker, count, key in self.steps:
                if not self.wait_for(session, marker, count):
                    break
                try:
                    session.hang_up() if key is None else session.send(key)
                except OSError:  # the door has gone, or has hung up itself
                    break
            try:
                result.code, result.console = session.wait_exit(timeout=STEP_SECONDS)
            except subprocess.TimeoutExpired:
                result.hung = True
            result.received = session.snapshot()
            if self.pty:
                result.modes_kept = session.line.modes() == session.line.modes_before
        finally:
            session.close()
        return result

    @staticmethod
    def wait_for(session, marker, count):
        """Until the door has sent the marker `count` times; False when it ended first."""
        deadline = time.monotonic() + STEP_SECONDS
        while time.monotonic() < deadline:
            if session.snapshot().count(marker) >= count:
                return True
            if session.process.poll() is not None:
                return False
            time.sleep(0.005)
        return False


class ExportScenario(Scenario):
    """valdrek --export into a directory that holds yesterday's files."""

    names = [f"rank{number:02}.{kind}" for number in range(1, 19) for kind in ("ans", "asc")] + \
        ["index.html", "lists.json"]

    def run_in(self, node, point):
        result = Run()
        out = os.path.join(node.path, "lists")
        os.mkdir(out)
        for name in self.names:
            node.write(os.path.join("lists", name), b"yesterday's " + name.encode())
        try:
            done = subprocess.run([os.path.abspath(door.DOOR), "--export", out], cwd=node.path,
                                  stdin=subprocess.DEVNULL, capture_output=True,
                                  env=door_environment(self.environment(node, point)), timeout=STEP_SECONDS)
            result.code, result.console, result.stdout = done.returncode, done.stderr.decode(), done.stdout
        except subprocess.TimeoutExpired:
            result.hung = True
        result.files = {}
        for name in sorted(os.listdir(out)):
            with open(os.path.join(out, name), "rb") as source:
                result.files[name] = source.read()
        return result


class SnapshotScenario(Scenario):
    """valdrek --snapshot with the history on, in a node that has none yet:
    the run reads the user base and makes the history with its first day."""

    history = ("Valdrek.db", "Valdrek.db-journal", "Valdrek.db-wal", "Valdrek.db-shm")

    def run_in(self, node, point):
        result = Run()
        try:
            done = subprocess.run([os.path.abspath(door.DOOR), "--snapshot"], cwd=node.path,
                                  stdin=subprocess.DEVNULL, capture_output=True,
                                  env=door_environment({**self.environment(node, point), "VALDREK_HISTORY": "on"}),
                                  timeout=STEP_SECONDS)
            result.code, result.console, result.stdout = done.returncode, done.stderr.decode(), done.stdout
        except subprocess.TimeoutExpired:
            result.hung = True
        result.files = {name: True for name in self.history if os.path.exists(os.path.join(node.path, name))}
        return result


def snapshot_outcome(run):
    if run.hung:
        return "hung"
    if run.log is not None or run.stdout:
        return f"exit {run.code}, PROG_ERR.LOG or standard output written"
    if run.code == 0:
        return "exit 0, the history made" if "Valdrek.db" in run.files else "exit 0, no history"
    return f"exit {run.code}, a history left" if run.files else f"exit {run.code}, no history"


def expected_snapshot_outcome(scenario, reference, point, call):
    """What doc/history.md gives --snapshot failing: a failed run leaves no
    history, but where the history's own calls fail (SQLite tells why)."""
    same = Expected(reference.outcome, identical=True)
    history = call.on_history()
    started = call.any >= reference.history_starts
    if point.is_signal():
        stopped = Expected("exit 1, no history", message="the snapshot was stopped by a signal")
        if call.on("valdrek.ini"):
            # Read before the door sets its signals: the signal does what the environment left it to do.
            stopped.also = same
        # Once the history is being written, its transaction is seen through.
        if started:
            stopped.also = Expected("exit 1, a history left", message=stopped.message, also=same)
        return stopped
    error = point.what
    told = "the history is not kept: .*"
    # The history's own files: the day left untaken, said why; or SQLite
    # passes the failure by (an unlock, a checkpoint of a day already in the
    # log, the directory's sync, its seed of randomness) and the day is taken.
    untaken = Expected("exit 5, a history left", message=told,
                       also=Expected("exit 5, no history", message=told,
                                     also=Expected("exit 6, a history left", message=told, also=same)))
    sqlite_own = call.on("urandom") or call.on_node_folder()
    if (history or sqlite_own) and call.kind == "fsync" and error == "EINTR":
        # A sync cut short is made again, SQLite's through the door's VFS.
        return same
    if sqlite_own or (history and call.kind == "fsync"):
        # SQLite makes its fsync itself, past the door's retrying calls.
        return untaken
    if history and call.kind == "lock" and error in ("EAGAIN", "EACCES"):
        # A lock refused as held: SQLite waits, or, where waiting could
        # deadlock, the day is left to the run that holds it.
        return Expected("exit 5, a history left", message="the history is not kept: .*", also=same)
    if error in RETRIED:
        return same
    if call.on("valdrek.ini"):
        return Expected("exit 64, no history", message=f"valdrek.ini: {re.escape(ERROR_TEXTS[error])}\n"
                                                         r"Try 'valdrek --help' for more information\.")
    if call.on("Valdrek.cfg"):
        return Expected("exit 3, no history", message="Valdrek.cfg (cannot be opened|could not be read): .*")
    if call.on(scenario.user_base.name):
        return Expected("exit 4, no history", message=f"{re.escape(scenario.user_base.called)} .*")
    if history:
        return untaken
    return Expected(f"(no rule for {call})")


# The ranking's time stamps, which differ from run to run.
STAMPS = re.compile(rb"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d|\d\d?:\d\d(:\d\d)?|"
                    rb"\d{1,2} [A-Z][a-z]+ \d{4}|[A-Z][a-z]+ \d{1,2}, \d{4}")


def comparable(files):
    return {name: STAMPS.sub(b"(time)", data) for name, data in files.items()}


def lines_of(text):
    return without_dates(text).splitlines()


def is_subsequence(part, whole):
    rest = iter(whole)
    return all(any(line == other for other in rest) for line in part)


class Expected:
    """An outcome class; with identical, the run must also be the run
    without the fault byte for byte (the console apart when console_cut:
    then some of its lines may be missing); with message, the export's one
    line on standard error must match it; also, another Expected the run
    may end as instead."""

    def __init__(self, outcome, identical=False, console_cut=False, message=None, also=None):
        self.outcome, self.identical, self.console_cut, self.message = outcome, identical, console_cut, message
        self.also = also

    def __str__(self):
        extra = " (as without the fault" + (", the console cut)" if self.console_cut else ")") \
            if self.identical else ""
        return self.outcome + extra + (f": {self.message}" if self.message else "")


# The door's watch for a WWIV writer's opens of user.lst: a failure ends the
# watch, and the walk goes on as without it.
WATCH = "anon_inode:inotify"

USER_BASE_NOTICE = "User Base Not Read"
HISTORY_NOTICE = "History Not Kept"


def call_outcome(run):
    """The class of a call's end, from the run alone; a call that could not
    open the user base goes on, and says so in an entry of its own."""
    if run.hung:
        return "hung"
    entries = log_entries(run.log)
    ends = [entry for entry in entries if entry[:1] not in ([USER_BASE_NOTICE], [HISTORY_NOTICE])]
    told = ", the user base not read" if any(entry[:1] == [USER_BASE_NOTICE] for entry in entries) else ""
    told += ", the history not kept" if any(entry[:1] == [HISTORY_NOTICE] for entry in entries) else ""
    return call_end(run, ends) + told


def call_end(run, entries):
    if run.code == 0 and not entries:
        if "\nVALDREK.CFG not found, please check documentation\n" in run.console:
            return "config missing"
        return "normal end"
    if run.code == 0 and entries == [CARRIER_ENTRY]:
        return "carrier lost"
    if run.code != 0 and len(entries) == 1 and \
            entries[0][:3] == ["Run-time error occurred", "Node : 01", f"Exitcode = {run.code}"]:
        return f"fault {run.code}"
    if run.code != 0 and not entries and "PROG_ERR.LOG could not be written: " in run.console:
        return f"log not written, fault {run.code}"
    return f"exit {run.code} with {len(entries)} log entries"


YESTERDAY = {name: b"yesterday's " + name.encode() for name in ExportScenario.names}


def export_outcome(run, reference):
    if run.hung:
        return "hung"
    temporary = [name for name in run.files if name.startswith(".valdrek-")]
    if temporary:
        return f"exit {run.code}, temporary files left"
    if run.log is not None or run.stdout:
        return f"exit {run.code}, PROG_ERR.LOG or standard output written"
    if set(run.files) != set(YESTERDAY):
        return f"exit {run.code}, files {sorted(run.files)}"
    new = [name for name in ExportScenario.names if run.files[name] != YESTERDAY[name]]
    if any(comparable({name: run.files[name]}) != comparable({name: reference.files[name]}) for name in new):
        return f"exit {run.code}, a file neither yesterday's nor today's"
    if not new:
        return f"exit {run.code}, yesterday's files kept"
    if len(new) == len(YESTERDAY):
        return f"exit {run.code}, every file new"
    if new == ExportScenario.names[:len(new)]:
        return f"exit {run.code}, the files before the failed rename new"
    return f"exit {run.code}, {len(new)} files new out of order"


def outcome_of(run, reference):
    if isinstance(reference.scenario, SnapshotScenario):
        return snapshot_outcome(run)
    if isinstance(reference.scenario, ExportScenario):
        return export_outcome(run, reference)
    return call_outcome(run)


def check(run, reference, expected):
    """The ways the run differs from what it must be; none when it ends as expected."""
    problems = []
    outcome = outcome_of(run, reference)
    while expected.also is not None and outcome != expected.outcome:
        expected = expected.also
    if outcome != expected.outcome:
        problems.append(f"ended {outcome!r}")
    if isinstance(reference.scenario, (ExportScenario, SnapshotScenario)):
        if expected.message is not None and not re.fullmatch("valdrek: " + expected.message + "\n", run.console):
            problems.append(f"told {run.console!r}")
        if expected.message is None and run.console != reference.console:
            problems.append(f"told {run.console!r}")
    elif expected.identical:
        if run.received != reference.received:
            problems.append(f"the caller received {len(run.received)} bytes, not the {len(reference.received)}")
        if lines_of((run.log or b"").decode("cp437")) != lines_of((reference.log or b"").decode("cp437")):
            problems.append("another log entry")
        if expected.console_cut:
            if not is_subsequence(lines_of(run.console), lines_of(reference.console)):
                problems.append(f"the console {run.console!r}")
        elif lines_of(run.console) != lines_of(reference.console):
            problems.append(f"the console {run.console!r}")
    if not run.bbs_files_kept:
        problems.append("a file of the BBS changed")
    if run.left_behind:
        problems.append("left " + ", ".join(run.left_behind))
    if not run.modes_kept:
        problems.append("the terminal's modes were not given back")
    return outcome, problems


def last_points(scenario, reference):
    """The number (of any kind) of the last call after which a signal or a
    failure of the line still changes the end: the read of the caller's last
    key in a call, the call before the read that finds the hang-up, the call
    before the first rename in an export."""
    if isinstance(scenario, SnapshotScenario):
        syncs = [call.any for call in reference.trace if call.kind == "fsync"]
        return syncs[-1] if syncs else len(reference.trace)
    if isinstance(scenario, ExportScenario):
        renames = [call.any for call in reference.trace if call.kind == "rename"]
        return renames[0] - 1 if renames else len(reference.trace)
    line_reads = [call.any for call in reference.trace if call.kind == "read" and call.on_line()]
    if not line_reads:
        return len(reference.trace)
    return line_reads[-1] - 1 if scenario.hang_up else line_reads[-1]


REPORT_LINES = re.compile(r"(Date : |Program Termination|Node : |Carrier Lost|Carrier lost|Normal termination|"
                          r"Run-time error occurred|Exitcode = |[A-Z]+ ERROR +:|Address of error:|  Segment: |"
                          r"  Offset: )")


def expected_outcome(scenario, reference, point, call):
    """What the README gives a call failing (or a signal after it)."""
    if isinstance(scenario, SnapshotScenario):
        return expected_snapshot_outcome(scenario, reference, point, call)
    same = Expected(reference.outcome, identical=True)
    late = call.any > reference.last_point
    if point.is_signal():
        if late:
            return Expected(reference.outcome)
        if isinstance(scenario, ExportScenario):
            return Expected("exit 1, yesterday's files kept", message="the export was stopped by a signal")
        return Expected("carrier lost" if point.what == "SIGHUP" else "fault 255")
    error = point.what
    history = call.on_history() or call.on("urandom") or call.on_node_folder()
    if history and (call.kind in ("lock", "fsync") or error not in RETRIED):
        # The call goes on with the all-time lists and logs why; or SQLite
        # passes the failure by (an unlock, a checkpoint, a lock it waits
        # for) and the day is taken. SQLite makes its fsync itself.
        return Expected(reference.outcome + ", the history not kept", also=same)
    if error in RETRIED or (call.kind == "lock" and not call.on(*scenario.user_base.names)):
        return same
    if call.on("valdrek.ini"):
        # A node setting that is there but cannot be read is never passed over: a usage error.
        if isinstance(scenario, ExportScenario):
            return Expected("exit 64, yesterday's files kept", message=f"valdrek.ini: {re.escape(ERROR_TEXTS[error])}\n"
                                                                      r"Try 'valdrek --help' for more information\.")
        return Expected("exit 64 with 0 log entries")
    if isinstance(scenario, ExportScenario):
        return expected_export_outcome(scenario, reference, call, error)
    if call.on("PROG_ERR.LOG"):
        return Expected(f"log not written, fault {dos_code(error, call.kind)}")
    if call.on_line():
        return Expected(reference.outcome) if late else Expected("carrier lost")
    if call.on_console():
        # The end's report reaches the log whatever the console does; text
        # before it is a fault of its own, unless nobody reads the console.
        if error == "EPIPE" or REPORT_LINES.match(call.bytes):
            return Expected(reference.outcome, identical=True, console_cut=True)
        return Expected(f"fault {dos_code(error, 'write')}")
    if call.on("DORINFO1.DEF"):
        return Expected(f"fault {dos_code(error, call.kind)}")
    if call.on("Valdrek.cfg"):
        return Expected("config missing") if call.kind == "open" else Expected(f"fault {dos_code(error, 'read')}")
    if call.on("mystic.dat"):
        # Unread, it leaves the layout to the records, which tell the same.
        return same
    if call.on(WATCH):
        return same
    if call.on(*scenario.user_base.names):
        # An unreadable user file is a missing one: the lists stay empty.
        # Once the door has found it, SQLite failing to open it is an error.
        if call.kind == "open":
            return Expected(reference.outcome + ", the user base not read") \
                if first_open(call, reference, scenario.user_base) else Expected("fault 5")
        if call.kind == "lock" and scenario.user_base.sqlite:
            return sqlite_lock_outcome(Expected(f"fault {dos_code(error, 'read')}"), same)
        if call.kind == "lock":
            return expected_lock_outcome(call, error, same, Expected("fault 5"),
                                         Expected(f"fault {dos_code(error, 'read')}"))
        return Expected(f"fault {dos_code(error, 'read')}")
    return Expected(f"(no rule for {call})")


def sqlite_lock_outcome(failed, same):
    """SQLite's own locks of the database, its -wal and its -shm (live WAL
    mode): a lock it cannot take is busy to it, waited for and tried again,
    or an I/O error it tells; one it cannot let go of it passes by."""
    failed.also = same
    return failed


def expected_lock_outcome(call, error, same, refused, unlocked):
    """A shared lock of the user base that fails: a lock held by the BBS
    (EACCES, as EAGAIN) is waited for; any other error is one the lock
    cannot get past; its release failing is a failed read."""
    action = call.target.split(" ")[-1]
    if action == "unlock":
        return unlocked
    return same if error == "EACCES" else refused


def expected_export_outcome(scenario, reference, call, error):
    reason = re.escape(ERROR_TEXTS[error])
    called = re.escape(scenario.user_base.called)
    kept = "exit {}, yesterday's files kept"
    path = re.escape(call.target.split(" ")[0])
    if call.on("Valdrek.cfg"):
        if call.kind == "open":
            return Expected(kept.format(3), message=f"Valdrek.cfg cannot be opened: {reason}")
        code = dos_code(error, "read")
        return Expected(kept.format(3), message=f"Valdrek.cfg could not be read: fault {code}, {re.escape(FAULT_TEXTS[code])}")
    if call.on("mystic.dat") or call.on(WATCH):
        return Expected(reference.outcome, identical=True)
    if call.on(*scenario.user_base.names):
        code = dos_code(error, "read")
        unreadable = Expected(kept.format(4), message=f"{called} could not be read: fault {code}, "
                                                      f"{re.escape(FAULT_TEXTS[code])}")
        if call.kind == "open" and not first_open(call, reference, scenario.user_base):
            return Expected(kept.format(4), message=f"{called}: unable to open database file")
        if call.kind == "open":
            return Expected(kept.format(4), message=f"{called} cannot be opened: {reason}")
        if scenario.user_base.sqlite and call.kind == "read":
            # SQLite tells its own words; an I/O error on a page is a damaged file to it.
            return Expected(kept.format(4), message=f"({unreadable.message}|{called}: (disk I/O error|"
                                                    f"database disk image is malformed))")
        if call.kind == "lock" and scenario.user_base.sqlite:
            return sqlite_lock_outcome(Expected(kept.format(4), message=f"{called}: disk I/O error"),
                                       Expected(reference.outcome, identical=True))
        if call.kind == "lock":
            return expected_lock_outcome(call, error, Expected(reference.outcome, identical=True),
                                         Expected(kept.format(4), message=f"{called} cannot be locked for reading: "
                                                                          f"{reason}"), unreadable)
        return unreadable
    directory = re.escape(os.path.dirname(call.target.split(" ")[0])) if ".valdrek-" in call.target else path
    if call.kind == "open":
        # The directory itself, for its lock, or a temporary file in it.
        if error == "ENOSPC":
            return Expected(kept.format(6), message=f"{directory} could not be written: {reason}; "
                                                    "the files from before are kept")
        return Expected(kept.format(5), message=f"cannot write into the export directory {directory}: {reason}; "
                                                "the files from before are kept")
    if call.kind in ("write", "fsync") and ".valdrek-" in call.target:
        return Expected(kept.format(6), message=rf"{directory}/(rank\d\d\.a[ns][sc]|index\.html|lists\.json) could "
                                                rf"not be written: {reason}; the files from before are kept")
    if call.kind == "rename":
        # The files renamed before it get their old selves back.
        final = re.escape(call.target.split(" ")[1])
        return Expected(kept.format(6), message=f"{final} could not be written: {reason}; "
                                                "the files from before are kept")
    if call.kind == "fsync":
        return Expected("exit 6, every file new", message=f"{path} could not be put in place: {reason}")
    return Expected(f"(no rule for {call})")


FAULT_TEXTS = {100: "I/O ERROR: Disk read error, read past eof on Typed File", 5: "DOS ERROR: File access denied"}


def points_of(reference, size):
    """Every call of every kind with every errno, and a signal after every
    call; at the CI size a signal only after every third call."""
    counts = {kind: sum(1 for call in reference.trace if call.kind == kind) for kind in KINDS}
    points = [Point(kind, number, error) for kind in KINDS for number in range(1, counts[kind] + 1)
              for error in ERRNOS]
    stride = 1 if size == "full" else 3
    points += [Point("any", number, signal) for number in range(1, len(reference.trace) + 1, stride)
               for signal in SIGNALS]
    return counts, points


def sweep(scenario, size, jobs, verbose):
    """The points of one scenario: their counts per kind, the outcomes with
    how often each came, and the points that ended otherwise than they must."""
    reference = scenario.run()
    reference.scenario = scenario
    if reference.hung or not reference.trace:
        return {}, {}, [f"{scenario.name}: the run without a fault did not end ({reference.code})"]
    reference.outcome = outcome_of(reference, reference)
    reference.last_point = last_points(scenario, reference)
    reference.history_starts = next((call.any for call in reference.trace
                                     if call.kind == "open" and call.on(*SnapshotScenario.history)), len(reference.trace))
    counts, points = points_of(reference, size)
    with ThreadPoolExecutor(max_workers=jobs) as pool:
        runs = list(pool.map(scenario.run, points))
    outcomes, problems = {}, []
    for point, run in zip(points, runs):
        call = run.injected()
        if call is None:
            outcomes["not reached"] = outcomes.get("not reached", 0) + 1
            continue
        expected = expected_outcome(scenario, reference, point, call)
        outcome, failures = check(run, reference, expected)
        label = ("as without the fault" if expected.identical else outcome) if not failures else "FAILED"
        outcomes[label] = outcomes.get(label, 0) + 1
        if failures:
            problems.append(f"{scenario.name} {point.setting()} at {call}: expected {expected}; " + "; ".join(failures))
        elif verbose:
            print(f"  {point.setting():24} {call}: {outcome}")
    # A call that one run makes in one piece and the next in two shifts the
    # counts a little; many points missing mean the runs are not alike.
    if outcomes.get("not reached", 0) * 20 > len(points):
        problems.append(f"{scenario.name}: {outcomes['not reached']} of {len(points)} points never reached")
    return counts, outcomes, problems


def node_of(user_base, format_name, *more):
    """A node whose Valdrek.cfg names another package's user base, made by make-userlst."""
    node = Node(users=None, user_file=user_base.path)
    os.makedirs(os.path.dirname(node.user_file))
    subprocess.run([door.MAKE_USERLST, "--format", format_name, "--seed", "7", "--users", "200", *more,
                    node.user_file], check=True, stdout=subprocess.DEVNULL)
    return node


def live_node_of(user_base):
    """An ENiGMA½ node as the running BBS leaves it: the database in WAL mode with its -wal and -shm."""
    node = node_of(user_base, "enigma")
    subprocess.run(["sqlite3", node.user_file, ".dbconfig no_ckpt_on_close on",
                    "UPDATE user_property SET prop_value = prop_value + 1 WHERE prop_name = 'login_count'"],
                   check=True, stdout=subprocess.DEVNULL)
    return node


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--size", choices=("ci", "full"), default="full")
    parser.add_argument("--jobs", type=int, default=8)
    parser.add_argument("--scenario", action="append")
    parser.add_argument("--verbose", action="store_true")
    arguments = parser.parse_args()

    templates = [Node(users=200, seed=7), Node(users=200, seed=7, drop=drop_file(graphics="0")),
                 Node(users=400, seed=7, generator_args=("--format", "tg2", "--deleted", "5")),
                 node_of(SYNCHRONET, "synchronet"), node_of(ENIGMA, "enigma"), node_of(MYSTIC, "mystic-1.12"),
                 node_of(WWIV, "wwiv"), live_node_of(ENIGMA)]
    telegard, plain, telegard2, synchronet, enigma, mystic, wwiv, enigma_live = templates
    tg2 = {"VALDREK_USERFILE": "tg2"}
    sbbs = {"VALDREK_USERFILE": "synchronet"}
    enigma_base = {"VALDREK_USERFILE": "enigma"}
    # The layout told by the records: no mystic.dat beside the data folder, none named.
    mystic_base = {"VALDREK_USERFILE": "mystic", "mysticbbs": ""}
    wwiv_base = {"VALDREK_USERFILE": "wwiv"}
    scenarios = [CallScenario(telegard, "socket-call"), CallScenario(telegard, "pty-call", pty=True),
                 CallScenario(telegard, "socket-hang-up", hang_up=True), ExportScenario(telegard, "export"),
                 CallScenario(synchronet, "socket-call-synchronet", sbbs, user_base=SYNCHRONET),
                 CallScenario(enigma, "socket-call-enigma", enigma_base, user_base=ENIGMA),
                 CallScenario(mystic, "socket-call-mystic", mystic_base, user_base=MYSTIC),
                 CallScenario(wwiv, "socket-call-wwiv", wwiv_base, user_base=WWIV),
                 CallScenario(enigma_live, "socket-call-enigma-live", enigma_base, user_base=ENIGMA),
                 SnapshotScenario(telegard, "snapshot"),
                 CallScenario(telegard, "socket-call-history", {"VALDREK_HISTORY": "on"})]
    if arguments.size == "full":
        scenarios += [CallScenario(plain, "socket-call-plain", menu_end=PLAIN_MENU_END),
                      CallScenario(telegard2, "pty-call-tg2", tg2, pty=True),
                      CallScenario(telegard, "socket-call-outbuff", {"OUTBUFF": "ON"}),
                      ExportScenario(telegard2, "export-tg2", tg2),
                      ExportScenario(synchronet, "export-synchronet", sbbs, user_base=SYNCHRONET),
                      ExportScenario(enigma, "export-enigma", enigma_base, user_base=ENIGMA),
                      ExportScenario(mystic, "export-mystic", mystic_base, user_base=MYSTIC),
                      ExportScenario(wwiv, "export-wwiv", wwiv_base, user_base=WWIV),
                      ExportScenario(enigma_live, "export-enigma-live", enigma_base, user_base=ENIGMA)]
    chosen = [s for s in scenarios if not arguments.scenario or s.name in arguments.scenario]
    failed = False
    try:
        for scenario in chosen:
            started = time.monotonic()
            counts, outcomes, problems = sweep(scenario, arguments.size, arguments.jobs, arguments.verbose)
            total = sum(outcomes.values())
            shown = ", ".join(f"{kind} {count}" for kind, count in counts.items() if count)
            after = "every call" if arguments.size == "full" else "every third call"
            print(f"{scenario.name}: {total} injection points ({shown} calls, {len(ERRNOS)} errnos each; "
                  f"{len(SIGNALS)} signals after {after}) in {time.monotonic() - started:.0f} s")
            for outcome, count in sorted(outcomes.items(), key=lambda item: -item[1]):
                print(f"  {count:5}  {outcome}")
            for problem in problems:
                print("  FAILED " + problem)
            failed = failed or bool(problems)
    finally:
        for template in templates:
            template.cleanup()
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
