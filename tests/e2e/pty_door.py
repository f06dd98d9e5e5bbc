"""The door with its standard input, output and error on a pseudo-terminal,
as a Linux BBS runs a stdio door under forkpty or node-pty: the door is the
leader of a session of its own whose controlling terminal the pty is. With
job_control the door is started the way an interactive shell starts it on
the sysop's terminal instead: as a job, in a process group of its own that
holds the terminal's foreground."""

import fcntl
import os
import select
import subprocess
import termios
import threading
import time

from ansi_bbs import AnsiBbsTerminal
from door import DOOR, DoorSession, door_environment


class PtyDoor(DoorSession):
    """The screen waits and snapshot are DoorSession's; the line is the pty's master end."""

    def __init__(self, node, arguments=(), environment=None, job_control=False):
        self.terminal = AnsiBbsTerminal()
        self.received = bytearray()
        self._lock = threading.Lock()
        self.master, slave = os.openpty()
        command = [os.path.abspath(DOOR), *arguments]
        if job_control:
            command = ["bash", "-c", 'set -m; "$@"; exit $?', "bash", *command]

        def controlling_terminal():
            os.setsid()
            fcntl.ioctl(0, termios.TIOCSCTTY, 0)

        self.process = subprocess.Popen(command, cwd=node.path, stdin=slave, stdout=slave, stderr=slave,
                                        env=door_environment(environment), preexec_fn=controlling_terminal)
        os.close(slave)
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    def _read(self):
        while True:
            try:
                ready, _, _ = select.select([self.master], [], [], 0.05)
                if not ready:
                    if self.process.poll() is not None:
                        return
                    continue
                data = os.read(self.master, 65536)
            except OSError:
                return  # EIO: every other end of the terminal has closed
            if not data:
                return
            with self._lock:
                self.received += data
                self.terminal.feed(data)

    def send(self, data: bytes):
        os.write(self.master, data)

    def wait_for_sent(self, text: bytes, timeout=10.0):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            with self._lock:
                if text in self.received:
                    return
            time.sleep(0.01)
        raise AssertionError(f"the door never sent {text!r}; it sent {bytes(self.received)[-400:]!r}")

    def wait_exit(self, timeout=10.0):
        code = self.process.wait(timeout)
        self._reader.join(2)
        return code

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self._reader.join(2)
        os.close(self.master)
