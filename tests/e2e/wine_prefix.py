"""A fresh Wine prefix of a test's own, and the Windows programs and registry in it."""
import os
import re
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
        # winemenubuilder would copy the prefix's Start menu entries into the Linux user's menus.
        self.env = {**os.environ, **(env or {}), "WINEPREFIX": os.path.join(self.root, "prefix"),
                    "WINEARCH": "win64", "WINEDEBUG": "-all",
                    "WINEDLLOVERRIDES": "mscoree,mshtml=;winemenubuilder.exe=d"}
        self.env.pop("DISPLAY", None)
        self.run("wineboot", "--init", timeout=240)

    def run(self, *args, timeout=120, trace_processes=False, output_file=None):
        """Runs `wine ARGS...`; returns its exit status and its output. With trace_processes, the
        output also holds Wine's trace of every program started, which started_programs reads.
        The output goes to output_file if given, where the programs that the command started and
        left running (and their trace) go on writing."""
        env = {**self.env, "WINEDEBUG": "-all,+process"} if trace_processes else self.env
        with open(output_file, "w+b") if output_file else tempfile.TemporaryFile(dir=self.root) as output:
            status = subprocess.run(["wine", *args], env=env, stdin=subprocess.DEVNULL, stdout=output,
                                    stderr=subprocess.STDOUT, timeout=timeout).returncode
            output.seek(0)
            return status, output.read().decode("utf-8", "replace")

    def drive_c(self, *parts):
        return os.path.join(self.env["WINEPREFIX"], "drive_c", *parts)

    def linux_path(self, path):
        """Where a C:\\ path of the prefix is on Linux."""
        drive, _, rest = path.partition(":\\")
        if drive.upper() != "C":
            raise ValueError(f"not a path on drive C: {path}")
        return self.drive_c(*rest.split("\\"))

    def variable(self, name):
        """An environment variable as Windows programs in the prefix see it."""
        status, output = self.run("cmd", "/c", "echo", f"%{name}%")
        if status != 0:
            raise RuntimeError(output)
        return output.strip()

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


# A program start in Wine's process trace; Wine writes the command line as an escaped C string.
STARTED = re.compile(r'trace:process:CreateProcessInternalW app (?:\(null\)|L"(?:[^"\\]|\\.)*") '
                     r'cmdline L"((?:[^"\\]|\\.)*)"')
ESCAPE = re.compile(r"\\(x[0-9a-fA-F]{4}|.)")
ESCAPED = {"n": "\n", "r": "\r", "t": "\t"}


def started_programs(output):
    """The command lines of the programs started during a run(..., trace_processes=True), in order."""
    def unescape(match):
        code = match.group(1)
        return chr(int(code[1:], 16)) if code.startswith("x") else ESCAPED.get(code, code)
    return [ESCAPE.sub(unescape, line) for line in STARTED.findall(output)]


def program_and_arguments(command_line):
    """A command line split as Windows splits off the program: a quoted first word or up to the
    first space."""
    if command_line.startswith('"'):
        program, _, rest = command_line[1:].partition('"')
    else:
        program, _, rest = command_line.partition(" ")
    return program, rest.lstrip(" ")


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
