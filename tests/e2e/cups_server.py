"""A private CUPS server with raw queues whose device is a capture listener of the tests.

Nothing of the machine's own CUPS set-up is touched: the server has its own configuration,
spool and socket under a temporary folder, and clients find it through CUPS_SERVER.
"""
import os
import shutil
import socket
import subprocess
import tempfile
import threading
import time

CUPSD = "/usr/sbin/cupsd"
# How long a backend's connection may stay silent before the listener gives up on it: far longer
# than CUPS takes between two pieces of a job, far shorter than a test's time limit.
RECEIVE_TIMEOUT = 120


class CaptureListener:
    """Accepts the socket backend's connections; each connection's bytes are one job."""

    def __init__(self):
        self.jobs = []
        self.broken = []  # what arrived on connections that fell silent before they ended
        self._lock = threading.Lock()
        self._server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self._server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self._server.bind(("127.0.0.1", 0))
        self._server.listen(16)
        self.port = self._server.getsockname()[1]
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        while True:
            try:
                connection, _ = self._server.accept()
            except OSError:
                return
            threading.Thread(target=self._receive, args=(connection,), daemon=True).start()

    def _receive(self, connection):
        chunks = []
        with connection:
            connection.settimeout(RECEIVE_TIMEOUT)
            try:
                while True:
                    chunk = connection.recv(1 << 16)
                    if not chunk:
                        break
                    chunks.append(chunk)
            except socket.timeout:
                with self._lock:
                    self.broken.append(b"".join(chunks))
                return
        with self._lock:
            self.jobs.append(b"".join(chunks))

    def _failure(self, expected):
        with self._lock:
            text = f"expected {expected}, captured {len(self.jobs)} job(s): {[job[:40] for job in self.jobs]}"
            if self.broken:
                text += f"; {len(self.broken)} connection(s) fell silent for {RECEIVE_TIMEOUT} s before they ended"
        return AssertionError(text)

    def wait_for_jobs(self, count, timeout=30):
        deadline = time.time() + timeout
        while time.time() < deadline:
            with self._lock:
                if len(self.jobs) >= count:
                    return list(self.jobs)
            time.sleep(0.02)
        raise self._failure(f"{count} job(s)")

    def take_job_alone(self, job, timeout=30):
        """Waits for `job` and fails unless it arrives as the only job captured; takes it off.

        A queue prints its jobs one at a time in the order they were made, so a job made before
        this one would have arrived first."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            with self._lock:
                if job in self.jobs:
                    jobs, self.jobs = self.jobs, []
                    if jobs != [job]:
                        raise AssertionError(f"expected {job[:40]} alone, captured {len(jobs)} job(s): "
                                             f"{[other[:40] for other in jobs]}")
                    return
            time.sleep(0.02)
        raise self._failure(f"the job {job[:40]}")

    def take_jobs(self):
        with self._lock:
            jobs, self.jobs = self.jobs, []
        return jobs

    def close(self):
        self._server.close()


class PrivateCups:
    """cupsd on a socket of its own, with one raw queue per name, each printing to a listener."""

    def __init__(self, queues=("Kitchen", "Bar")):
        # The socket backend runs as user lp, which must reach the spool below this folder.
        self.root = tempfile.mkdtemp(prefix="bridge-cups-")
        os.chmod(self.root, 0o755)
        self.socket_path = os.path.join(self.root, "cups.sock")
        for sub in ("etc", "spool", "spool/tmp", "cache", "state", "log"):
            os.makedirs(os.path.join(self.root, sub), exist_ok=True)
        self._write_config()
        self.env = {"CUPS_SERVER": self.socket_path}
        self.listeners = {}
        self.process = None
        self.start()
        for name in queues:
            self.listeners[name] = CaptureListener()
            self.admin("lpadmin", "-p", name, "-E", "-v", f"socket://127.0.0.1:{self.listeners[name].port}")

    def _write_config(self):
        r = self.root
        with open(os.path.join(r, "etc", "cupsd.conf"), "w") as f:
            f.write(f"""Listen {self.socket_path}
Browsing No
WebInterface No
LogLevel warn
MaxJobs 0
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
""")
        with open(os.path.join(r, "etc", "cups-files.conf"), "w") as f:
            f.write(f"""ServerRoot {r}/etc
RequestRoot {r}/spool
TempDir {r}/spool/tmp
CacheDir {r}/cache
StateDir {r}/state
ErrorLog {r}/log/error_log
AccessLog {r}/log/access_log
PageLog {r}/log/page_log
SystemGroup root
""")

    def admin(self, *command, input=None):
        subprocess.run(command, check=True, env={**os.environ, **self.env}, input=input, capture_output=True,
                       timeout=30)

    def assert_nothing_printed(self):
        """Proves that no job reached any queue before now, without waiting for one that might
        come: a job of our own sent to each queue now arrives at its listener alone."""
        markers = {}
        for name in self.listeners:
            markers[name] = f"nothing was printed on {name} before this job {os.urandom(8).hex()}\n".encode()
            self.admin("lp", "-d", name, "-o", "raw", "-s", input=markers[name])
        for name, listener in self.listeners.items():
            listener.take_job_alone(markers[name])

    def start(self):
        self.process = subprocess.Popen(
            [CUPSD, "-f", "-c", os.path.join(self.root, "etc", "cupsd.conf"),
             "-s", os.path.join(self.root, "etc", "cups-files.conf")],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.STDOUT)
        deadline = time.time() + 20
        while time.time() < deadline:
            # lpstat -r exits 0 also when no server runs, so its words decide.
            result = subprocess.run(["lpstat", "-r"], env={**os.environ, **self.env}, capture_output=True, text=True,
                                    timeout=30)
            if "scheduler is running" in result.stdout and "not" not in result.stdout:
                return
            if self.process.poll() is not None:
                raise RuntimeError("cupsd exited; see " + os.path.join(self.root, "log", "error_log"))
            time.sleep(0.05)
        raise RuntimeError("cupsd did not start")

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.terminate()
            self.process.wait(timeout=20)

    def __enter__(self):
        return self

    def __exit__(self, *failure):
        self.close()

    def close(self):
        self.stop()
        for listener in self.listeners.values():
            listener.close()
        shutil.rmtree(self.root, ignore_errors=True)
