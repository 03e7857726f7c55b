"""A fresh Wine prefix of a test's own, and the Windows programs and registry in it."""
import os
import shutil
import subprocess
import tempfile
import time


def own_network_namespace():
    return os.readlink("/proc/self/ns/net")


class WinePrefix:
    """A new prefix in a temporary folder. Commands run with their output in a file, not a pipe:
    a program that Wine starts from them (the bridge, say) inherits their output and would
    keep a pipe open long after they end."""

    def __init__(self, env=None):
        self.root = tempfile.mkdtemp(prefix="bridge-wine-")
        self.env = {**os.environ, **(env or {}), "WINEPREFIX": os.path.join(self.root, "prefix"),
                    "WINEARCH": "win64", "WINEDEBUG": "-all", "WINEDLLOVERRIDES": "mscoree,mshtml="}
        self.env.pop("DISPLAY", None)
        self.run("wineboot", "--init", timeout=240)

    def run(self, *args, timeout=120):
        """Runs `wine ARGS...`; returns its exit status and its output."""
        with tempfile.TemporaryFile(dir=self.root) as output:
            status = subprocess.run(["wine", *args], env=self.env, stdin=subprocess.DEVNULL, stdout=output,
                                    stderr=subprocess.STDOUT, timeout=timeout).returncode
            output.seek(0)
            return status, output.read().decode("utf-8", "replace")

    def drive_c(self, *parts):
        return os.path.join(self.env["WINEPREFIX"], "drive_c", *parts)

    def registry(self, key):
        """The key and its subkeys, as {key name: {value name: value text}}; {} when there is no key."""
        status, output = self.run("reg", "query", key, "/s")
        keys = {}
        if status != 0:
            return keys
        current = None
        for line in output.splitlines():
            if line.startswith("HKEY_"):
                current = keys.setdefault(line.strip(), {})
            elif line.startswith("    ") and current is not None:
                name, _, rest = line.strip().partition("    ")
                kind, _, value = rest.partition("    ")
                current[name] = value if kind.startswith("REG_") else rest
        return keys

    def programs(self, exe_name):
        """Process ids of the running programs named exe_name in this network namespace."""
        found = []
        namespace = own_network_namespace()
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                if os.readlink(f"/proc/{entry}/ns/net") != namespace:
                    continue
                with open(f"/proc/{entry}/cmdline", "rb") as f:
                    command = f.read().decode("utf-8", "replace")
            except OSError:
                continue
            if command.split("\0")[0].strip().lower().endswith("\\" + exe_name.lower()):
                found.append(int(entry))
        return found

    def close(self):
        # Ends every program of the prefix, then waits for the Wine server to exit.
        subprocess.run(["wineserver", "-k"], env=self.env, timeout=60)
        subprocess.run(["wineserver", "-w"], env=self.env, timeout=60)
        shutil.rmtree(self.root, ignore_errors=True)


def windows_path(path):
    """A Linux path as Wine's drive Z: shows it."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def wait_until(predicate, timeout=30, interval=0.1):
    deadline = time.time() + timeout
    while True:
        value = predicate()
        if value or time.time() > deadline:
            return value
        time.sleep(interval)
