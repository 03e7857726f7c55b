"""The Windows installer under Wine, as an administrator and a till's user meet it: a silent
install, the bridge started at a logon and printing, an upgrade over the running copy, a
downgrade refused, and an uninstall that leaves nothing behind.

The steps build on each other and run in the order of their numbers, in one fresh Wine prefix.
ctest runs this file in a network namespace of its own (private_network.sh): the Wine server,
which owns the listening sockets of the programs under it, and port 19000 are the test's alone.
"""
import hashlib
import os
import shutil
import subprocess
import tempfile
import unittest

from bridge_client import call, print_job
from bridge_process import port_is_open, require_free_port
from cups_server import PrivateCups
from wine_prefix import WinePrefix, wait_until, windows_path

MSI = os.environ["BRIDGE_MSI"]
EXE = os.environ["BRIDGE_WINDOWS_EXE"]
BUILD_MSI = os.path.join(os.path.dirname(__file__), "..", "..", "packaging", "windows", "build-msi.sh")

PRODUCT = "Tellumo Print Bridge"
PUBLISHER = "Tellumo"
RUN_KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Run"
UNINSTALL_KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall"
INSTALL_DIR = ("Program Files", "Tellumo Print Bridge")
INSTALLED_EXE = r"C:\Program Files\Tellumo Print Bridge\print-bridge.exe"
# cmd's start opens the console window minimised; its first quoted argument is the title.
RUN_COMMAND = rf'"C:\windows\system32\cmd.exe" /c start "{PRODUCT}" /min "{INSTALLED_EXE}"'


def msi_property(msi, name):
    table = subprocess.run(["msiinfo", "export", msi, "Property"], capture_output=True, text=True, check=True).stdout
    for line in table.splitlines():
        key, _, value = line.partition("\t")
        if key == name:
            return value
    raise KeyError(name)


def sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


class WindowsInstallerTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        require_free_port()
        # The queues exist before any process of the prefix loads winspool.
        cls.cups = PrivateCups()
        cls.addClassCleanup(cls.cups.close)
        cls.work = tempfile.mkdtemp(prefix="bridge-msi-")
        cls.addClassCleanup(shutil.rmtree, cls.work, ignore_errors=True)
        cls.version = msi_property(MSI, "ProductVersion")
        major, minor, patch = cls.version.split(".")
        cls.newer_version = f"{major}.{minor}.{int(patch) + 1}"
        cls.newer_msi = os.path.join(cls.work, f"print-bridge-{cls.newer_version}-x64.msi")
        subprocess.run([BUILD_MSI, cls.newer_version, EXE, cls.newer_msi], check=True, timeout=120)
        cls.wine = WinePrefix(env=cls.cups.env)
        cls.addClassCleanup(cls.wine.close)

    def msiexec(self, *args):
        log = os.path.join(self.work, "msiexec.log")
        if os.path.exists(log):
            os.remove(log)
        status, output = self.wine.run("msiexec", *args, "/l*v", windows_path(log))
        data = b""
        if os.path.exists(log):
            with open(log, "rb") as f:
                data = f.read()
        self.last_log = data.decode("utf-16" if data.startswith(b"\xff\xfe") else "utf-8", "replace")
        return status, output

    def bridges(self):
        return self.wine.programs("print-bridge.exe")

    def entries(self):
        """The Add/Remove Programs entries of the product: {key: values}."""
        return {key: values for key, values in self.wine.registry(UNINSTALL_KEY).items()
                if values.get("DisplayName") == PRODUCT}

    def run_value(self):
        return self.wine.registry(RUN_KEY).get(RUN_KEY.replace("HKLM", "HKEY_LOCAL_MACHINE"), {}).get(PRODUCT)

    def assertOneEntry(self, msi, version):
        """One Add/Remove Programs entry, the package's, under its product code."""
        code = msi_property(msi, "ProductCode")
        entries = self.entries()
        self.assertEqual(list(entries), [UNINSTALL_KEY.replace("HKLM", "HKEY_LOCAL_MACHINE") + "\\" + code])
        shown = ("DisplayName", "DisplayVersion", "Publisher", "UninstallString", "NoModify")
        [entry] = entries.values()
        self.assertEqual({name: entry.get(name) for name in shown},
                         {"DisplayName": PRODUCT, "DisplayVersion": version, "Publisher": PUBLISHER,
                          "UninstallString": f"MsiExec.exe /X{code}", "NoModify": "0x1"})

    def assertOneBridgeAnswers(self, version):
        self.assertTrue(wait_until(lambda: port_is_open(), timeout=30), "no bridge listens on port 19000")
        self.assertEqual(len(self.bridges()), 1, self.bridges())
        status, reply = call("GET", "/health")
        self.assertEqual((status, reply["status"], reply["version"]), (200, "ok", version))

    def test_1_a_silent_install_puts_the_program_in_place_and_starts_nothing(self):
        status, output = self.msiexec("/i", windows_path(MSI), "/qn", "LAUNCHAPP=0")
        self.assertEqual(status, 0, output + self.last_log[-3000:])
        self.assertEqual(sha256(self.wine.drive_c(*INSTALL_DIR, "print-bridge.exe")), sha256(EXE))
        self.assertEqual(os.listdir(self.wine.drive_c(*INSTALL_DIR)), ["print-bridge.exe"])
        self.assertEqual(self.run_value(), RUN_COMMAND)
        self.assertOneEntry(MSI, self.version)
        # The start after an install happens before msiexec returns, if at all.
        self.assertEqual(self.bridges(), [])

    def test_2_a_logon_starts_the_bridge_and_it_prints(self):
        status, output = self.wine.run("wineboot")  # without --init: a logon, which runs HKLM\...\Run
        self.assertEqual(status, 0, output)
        self.assertOneBridgeAnswers(self.version)
        receipt = bytes(range(256)) + b"\x1b@Tellumo\n\x1dV\x00"
        status, reply = print_job("Kitchen", receipt)
        self.assertEqual((status, reply.get("bytes_written")), (200, len(receipt)), reply)
        self.assertEqual(self.cups.listeners["Kitchen"].wait_for_jobs(1), [receipt])

    def test_3_a_newer_package_replaces_the_running_copy(self):
        [running] = self.bridges()
        status, output = self.msiexec("/i", windows_path(self.newer_msi), "/qn")
        self.assertEqual(status, 0, output + self.last_log[-3000:])
        self.assertNotIn(running, self.bridges(), "the old copy still runs")
        # The start after the install: the new copy, alone. Both packages hold the same program.
        self.assertOneBridgeAnswers(self.version)
        self.assertOneEntry(self.newer_msi, self.newer_version)
        self.assertEqual(self.run_value(), RUN_COMMAND)

    def test_4_an_older_package_is_refused(self):
        [running] = self.bridges()
        status, output = self.msiexec("/i", windows_path(MSI), "/qn")
        # Refused: msiexec fails (1603, which Wine passes on modulo 256 as 67) and nothing changes.
        self.assertNotEqual(status, 0, output + self.last_log[-3000:])
        self.assertOneEntry(self.newer_msi, self.newer_version)
        self.assertEqual(self.bridges(), [running])
        self.assertEqual(self.run_value(), RUN_COMMAND)

    def test_5_an_uninstall_stops_the_bridge_and_leaves_nothing(self):
        self.assertEqual(len(self.bridges()), 1)
        status, output = self.msiexec("/x", msi_property(self.newer_msi, "ProductCode"), "/qn")
        self.assertEqual(status, 0, output + self.last_log[-3000:])
        self.assertEqual(wait_until(lambda: not self.bridges() and not port_is_open(), timeout=10), True,
                         f"still running: {self.bridges()}")
        self.assertFalse(os.path.exists(self.wine.drive_c(*INSTALL_DIR)))
        self.assertIsNone(self.run_value())
        self.assertEqual(self.entries(), {})


if __name__ == "__main__":
    unittest.main()
