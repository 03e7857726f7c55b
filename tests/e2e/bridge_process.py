"""Starts the real print-bridge program on port 19000 and reads its console log."""
import os
import shlex
import socket
import subprocess
import threading
import time

PORT = 19000


# "windows" when the command runs the Windows build under Wine.
PLATFORM = os.environ.get("BRIDGE_PLATFORM", "linux")


def bridge_command():
    """The command that starts the bridge: BRIDGE_COMMAND, set by the test runner."""
    return shlex.split(os.environ["BRIDGE_COMMAND"])


def port_is_open(port=PORT):
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=0.2):
            return True
    except OSError:
        return False


class PortTaken(RuntimeError):
    """Port 19000 answers before the test has started its bridge."""


def require_free_port(port=PORT):
    """Fails at once when something already listens on the port, a `make run` left open, say:
    the test would otherwise talk to that program instead of its own."""
    if port_is_open(port):
        raise PortTaken(f"port {port} is already taken on 127.0.0.1 (a bridge left running, such as a "
                        f"`make run`?); stop that program and run the tests again")


class Bridge:
    """A running bridge; its standard error is collected as bytes."""

    def __init__(self, env=None, wait_for_port=True, preexec_fn=None, command=None):
        # A second bridge on purpose (wait_for_port=False) is the one case that wants the port taken.
        if wait_for_port:
            require_free_port()
        self.stderr = b""
        self._lock = threading.Lock()
        self.process = subprocess.Popen(
            command or bridge_command(), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
            env={**os.environ, **(env or {})}, preexec_fn=preexec_fn)
        self._reader = threading.Thread(target=self._read_stderr, daemon=True)
        self._reader.start()
        self.listening = wait_for_port
        if wait_for_port:
            deadline = time.time() + 30
            while not port_is_open():
                if self.process.poll() is not None or time.time() > deadline:
                    raise RuntimeError("bridge did not start listening: " + self.log_text())
                time.sleep(0.02)

    def _read_stderr(self):
        for chunk in iter(lambda: self.process.stderr.read1(65536), b""):
            with self._lock:
                self.stderr += chunk

    def log_text(self):
        with self._lock:
            return self.stderr.decode("utf-8", "replace")

    def messages(self):
        """Console entries without their 20-byte date-and-time prefix."""
        return [line[20:] for line in self.log_text().splitlines()]

    def wait_for_message(self, predicate, timeout=10):
        deadline = time.time() + timeout
        while time.time() < deadline:
            for message in self.messages():
                if predicate(message):
                    return message
            time.sleep(0.02)
        raise AssertionError("no such console entry in:\n" + self.log_text())

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self._reader.join(timeout=5)
        self.process.stderr.close()
        deadline = time.time() + 10
        while self.listening and port_is_open() and time.time() < deadline:
            time.sleep(0.05)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()
