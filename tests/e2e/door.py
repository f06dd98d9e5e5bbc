"""Runs the real door the way a Linux BBS does: in a node directory of its
own, with the caller's line on its standard input and output (a socket
pair, or a pseudo-terminal as forkpty and node-pty make it), and the
caller's screen rebuilt by an independent terminal emulator."""

import errno
import fcntl
import os
import re
import select
import shutil
import socket
import struct
import subprocess
import tempfile
import termios
import threading
import time
import unittest

from ansi_bbs import AnsiBbsTerminal

DATE_LINE = re.compile(r"Date : \d\d-\d\d-\d\d At \d\d:\d\d:\d\d")
DOOR = os.environ.get("VALDREK_DOOR", "build/valdrek")
MAKE_USERLST = os.environ.get("VALDREK_MAKE_USERLST", "build/make-userlst")


def drop_file(board="Valdrek Test BBS", first="JOHN", last="SMITH", port="COM1",
              baud="38400 BAUD,N,8,1", graphics="1", security="100", minutes="60", caller=("", "")):
    """A DORINFO1.DEF of twelve CR LF lines; caller is the caller's first and
    last name on lines 7 and 8, as BBSes write them."""
    lines = [board, first, last, port, baud, "0", *caller, "", graphics, security, minutes]
    return "".join(line + "\r\n" for line in lines).encode("cp437")


class Node:
    """A node directory: drop file, Valdrek.cfg and a generated user file;
    in the given (empty) directory, or in a new one."""

    def __init__(self, users=200, seed=7, bbs_name="Valdrek Test BBS", drop=None,
                 user_file="USER.LST", generator_args=(), path=None):
        self.path = path if path is not None else tempfile.mkdtemp(prefix="valdrek-e2e-")
        self.user_file = os.path.join(self.path, user_file)
        if users is not None:
            subprocess.run([MAKE_USERLST, "--seed", str(seed), "--users", str(users),
                            *generator_args, self.user_file], check=True,
                           stdout=subprocess.DEVNULL)
        self.write("DORINFO1.DEF", drop if drop is not None else drop_file())
        self.write("Valdrek.cfg", (bbs_name + "\r\nstatistics\r\n1\r\n" + user_file + "\r\n").encode("cp437"))

    def write(self, name, data: bytes):
        with open(os.path.join(self.path, name), "wb") as out:
            out.write(data)

    def remove(self, name):
        os.remove(os.path.join(self.path, name))

    def read(self, name):
        try:
            with open(os.path.join(self.path, name), "rb") as source:
                return source.read()
        except FileNotFoundError:
            return None

    def cleanup(self):
        shutil.rmtree(self.path, ignore_errors=True)


def fill_up(directory):
    """Takes every block left on the directory's file system."""
    with open(os.path.join(directory, "filler"), "wb", buffering=0) as filler:
        try:
            while True:
                filler.write(b"\0" * 4096)
        except OSError as error:
            if error.errno != errno.ENOSPC:
                raise
        try:
            while True:
                filler.write(b"\0")
        except OSError as error:
            if error.errno != errno.ENOSPC:
                raise


def tiny_file_system(test, size="64k"):
    """An empty directory on a tmpfs of its own, unmounted at the test's end,
    or a skip of the test where none can be mounted."""
    if os.geteuid() != 0 or shutil.which("mount") is None:
        test.skipTest("mounting a tmpfs needs root")
    point = tempfile.mkdtemp(prefix="valdrek-tiny-")
    mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={size},mode=0700", "tmpfs", point],
                             capture_output=True)
    if mounted.returncode != 0:
        os.rmdir(point)
        test.skipTest("no tmpfs can be mounted here: " + mounted.stderr.decode().strip())
    test.addCleanup(os.rmdir, point)
    test.addCleanup(subprocess.run, ["umount", "-l", point], capture_output=True)
    return point


def unprivileged():
    """The words that run a command as nobody, so that file modes bind it
    (root ignores them): none when the test is not root, None when root
    cannot switch."""
    if os.geteuid() != 0:
        return ()
    words = ("setpriv", "--reuid=65534", "--regid=65534", "--clear-groups")
    if shutil.which("setpriv") is None or subprocess.run([*words, "true"], capture_output=True).returncode != 0:
        return None
    return words


def door_environment(environment=None):
    """The test's environment without the door's and the driver's settings, plus the given ones."""
    env = {key: value for key, value in os.environ.items()
           if not key.startswith(("FOSSIL_COM", "OUTBUFF", "RASEM", "KQ_DEBUG", "VALDREK_USERFILE", "VALDREK_HISTORY",
                                   "VALDREK_EXCLUDE", "VALDREK_RANK_SYSOP", "VALDREK_LEAGUE"))}
    env.update(environment or {})
    return env


def run_without_caller(node, environment=None, timeout=10):
    """Runs the door with no caller's line to speak of: standard input empty,
    standard output (the console then) and standard error captured."""
    return subprocess.run([os.path.abspath(DOOR)], cwd=node.path, stdin=subprocess.DEVNULL,
                          capture_output=True, env=door_environment(environment), timeout=timeout)


class PtyLine:
    """The BBS's end of a pseudo-terminal of 80 x 25: the master. The test
    keeps a descriptor of the door's end too, to read the terminal's modes
    before, while and after the door runs."""

    def __init__(self):
        self.master, self.slave = os.openpty()
        fcntl.ioctl(self.slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        self.modes_before = self.modes()
        self._closed = False

    def modes(self):
        return termios.tcgetattr(self.slave)

    def fileno(self):
        return self.master

    def sendall(self, data):
        view = memoryview(data)
        while view:
            view = view[os.write(self.master, view):]

    def recv(self, size):
        try:
            return os.read(self.master, size)
        except OSError as error:
            if error.errno == errno.EIO:   # every descriptor of the door's end is closed
                return b""
            raise

    def close(self):
        if not self._closed:
            self._closed = True
            os.close(self.master)

    def close_door_end(self):
        os.close(self.slave)


# The door in a session of its own, its standard input the controlling
# terminal, as forkpty leaves it: util-linux's setsid, which then execs the
# door in the same process.
AS_SESSION_LEADER = ("setsid", "--ctty")
# The door started the way an interactive shell starts it on the sysop's
# terminal: as a job, in a process group of its own in the foreground.
AS_A_SHELL_JOB = ("bash", "-c", 'set -m; "$@"; exit $?', "bash")


class DoorSession:
    """The door running for one caller; everything it sends lands in .terminal.

    With reading=False nobody reads the line, so the door's writes back up
    once the socket's buffer (send_buffer bytes, if given) is full. The keys
    are on the line before the door starts. With hang_up_after=N the caller
    reads no more than N bytes and hangs up once it has them (at once for
    0); .hung_up_at
    is then the moment (time.monotonic()) it did. With read_pause the caller
    reads slowly: at most 256 bytes, then that many seconds of rest. The
    door's command follows the words of run_as (e.g. a setpriv call) and is
    followed by arguments. With inherited=True the line is not on standard
    input and output but inherited at a descriptor above 2, as a socket
    door's BBS hands it over: before_start(descriptor) is called with its
    number before the door starts (to write the drop file), standard input
    is empty and the console is standard output and error together.

    With pty=True the line is a pseudo-terminal (.line.modes() reads its
    modes), the door's controlling terminal unless controlling=False; with
    console_on_line=True standard error is that terminal too, and the
    console text that wait_exit returns is then always empty."""

    def __init__(self, node, environment=None, reading=True, send_buffer=None, keys=b"", hang_up_after=None,
                 read_pause=None, run_as=(), arguments=(), inherited=False, before_start=None, pty=False,
                 controlling=True, console_on_line=False):
        self.node = node
        self._read_pause = read_pause
        self.terminal = AnsiBbsTerminal()
        self.received = bytearray()
        self.hung_up_at = None
        self.ended_at = None
        self._hang_up_after = hang_up_after
        self._lock = threading.Lock()
        self._hang_up_asked = threading.Event()
        self._pty = pty
        if pty:
            self.line = self._line = PtyLine()
            door_end = self._line.slave
            if controlling:
                run_as = (*AS_SESSION_LEADER, *run_as)
        else:
            self._line, door_end = socket.socketpair()
            if send_buffer is not None:
                door_end.setsockopt(socket.SOL_SOCKET, socket.SO_SNDBUF, send_buffer)
        self._line.sendall(keys)
        if inherited:
            self.line_descriptor = fcntl.fcntl(door_end.fileno(), fcntl.F_DUPFD, 10)
            streams = {"stdin": subprocess.DEVNULL, "stdout": subprocess.PIPE, "stderr": subprocess.STDOUT,
                       "pass_fds": (self.line_descriptor,)}
            if before_start is not None:
                before_start(self.line_descriptor)
        else:
            streams = {"stdin": door_end, "stdout": door_end,
                       "stderr": door_end if console_on_line else subprocess.PIPE}
        self.process = subprocess.Popen([*run_as, os.path.abspath(DOOR), *arguments], cwd=node.path,
                                        env=door_environment(environment), **streams)
        self._console = self.process.stdout if inherited else self.process.stderr
        if inherited:
            os.close(self.line_descriptor)
        if not pty:
            door_end.close()
        self._reader = None
        if reading:
            self._reader = threading.Thread(target=self._read_line, daemon=True)
            self._reader.start()

    def _read_line(self):
        while True:
            if self._hang_up_asked.is_set() or (
                    self._hang_up_after is not None and len(self.received) >= self._hang_up_after):
                self._close_line()
                return
            try:
                ready, _, _ = select.select([self._line], [], [], 0.05)
                if not ready:
                    if self.process.poll() is not None and not self._pending():
                        return
                    continue
                wanted = 65536 if self._read_pause is None else 256
                if self._hang_up_after is not None:
                    wanted = min(wanted, self._hang_up_after - len(self.received))
                data = self._line.recv(wanted)
            except OSError:
                return
            if not data:
                return
            with self._lock:
                self.received += data
                self.terminal.feed(data)
            if self._read_pause is not None:
                time.sleep(self._read_pause)

    def _pending(self):
        ready, _, _ = select.select([self._line], [], [], 0)
        return bool(ready)

    def send(self, data: bytes):
        self._line.sendall(data)

    def hang_up(self):
        # The line's descriptor number may be taken again at once by another
        # session's file, so the thread that reads it closes it.
        if self._reader is not None and self._reader.is_alive():
            self._hang_up_asked.set()
            self._reader.join(5)
            return
        self._close_line()

    def _close_line(self):
        self.hung_up_at = time.monotonic()
        self._line.close()

    def wait_for(self, condition, timeout=10.0, what="the expected screen"):
        """Waits until condition(terminal) holds; the screen at the deadline otherwise."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            with self._lock:
                if condition(self.terminal):
                    return
            time.sleep(0.01)
        with self._lock:
            screen = self.terminal.text()
        raise AssertionError(f"timed out waiting for {what}; the caller's screen:\n{screen}")

    def wait_for_text(self, text, timeout=10.0):
        self.wait_for(lambda terminal: text in terminal.text(), timeout, repr(text))

    def wait_for_sent(self, text: bytes, timeout=10.0):
        """Until the door has sent these bytes, wherever they fall on the screen."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            with self._lock:
                if text in self.received:
                    return
            time.sleep(0.01)
        raise AssertionError(f"the door never sent {text!r}; it sent {bytes(self.received)[-400:]!r}")

    def wait_for_bytes(self, count, timeout=10.0):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            with self._lock:
                if len(self.received) >= count:
                    return
            time.sleep(0.005)
        raise AssertionError(f"the door sent only {len(self.received)} bytes")

    def peek(self):
        """What waits on the line unread, when nobody reads it."""
        try:
            return self._line.recv(1 << 20, socket.MSG_PEEK | socket.MSG_DONTWAIT)
        except BlockingIOError:
            return b""

    def wait_for_hang_up(self, timeout=10.0):
        """Until the caller with hang_up_after has hung up."""
        self._reader.join(timeout)
        if self.hung_up_at is None:
            raise AssertionError(f"no hang-up: the door sent only {len(self.received)} bytes")

    def wait_exit(self, timeout=10.0):
        """The exit code and the console text (standard error); .ended_at
        is then the moment the process was seen gone."""
        code = self.process.wait(timeout)
        self.ended_at = time.monotonic()
        console = self._console.read().decode("cp437") if self._console else ""
        if self._reader is not None:
            self._reader.join(2)
        return code, console

    def snapshot(self):
        with self._lock:
            return bytes(self.received)

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        if self._console:
            self._console.close()
        if self._pty and self._reader is not None:
            self._hang_up_asked.set()
            self._reader.join(5)
        try:
            self._line.close()
            if self._pty:
                self._line.close_door_end()
        except OSError:
            pass


class NodeTestCase(unittest.TestCase):
    """A test with node directories and door sessions of its own, all gone
    after it; sessions take the options of session_options first."""

    session_options = {}

    def node(self, **options):
        node = Node(**options)
        self.addCleanup(node.cleanup)
        return node

    def session(self, node, **options):
        door = DoorSession(node, **{**self.session_options, **options})
        self.addCleanup(door.close)
        return door

    def assert_log(self, node, lines):
        """PROG_ERR.LOG holds exactly one entry: a date line, then these lines."""
        log = node.read("PROG_ERR.LOG")
        self.assertIsNotNone(log, "no PROG_ERR.LOG")
        entry = log.decode("cp437").split("\r\n")
        self.assertEqual(entry[-1], "", "the entry ends with a line end")
        self.assertRegex(entry[0], DATE_LINE)
        self.assertEqual(entry[1:-1], lines)
