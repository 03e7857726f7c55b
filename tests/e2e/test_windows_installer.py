"""The Windows installer under Wine, as an administrator and a till's user meet it: a silent
install with its Start menu entry, the bridge started at a logon and printing, an upgrade (signed,
as a vendor ships it) over the running copy, the bridge started again from the Start menu, a
repair, a downgrade refused, and an uninstall that leaves nothing behind.

The package starts the bridge with one command wherever it does: at a logon, at the end of an
install, upgrade or repair, and from the Start menu. Wine's conhost.exe runs no command line, so a
stand-in takes its place where the test runs that command itself (a logon, the Start menu
entry); where the installer runs it, Wine's trace of the programs started shows what ran.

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
from shell_link import read_shell_link
from signing import ThrowAwayCertificate, signed_release
from wine_prefix import WinePrefix, program_and_arguments, started_programs, wait_until, windows_path

MSI = os.environ["BRIDGE_MSI"]
EXE = os.environ["BRIDGE_WINDOWS_EXE"]
CONHOST_STAND_IN = os.environ["CONHOST_STAND_IN"]

PRODUCT = "Tellumo Print Bridge"
PUBLISHER = "Tellumo"
RUN_KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Run"
UNINSTALL_KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall"
INSTALL_FOLDER = r"C:\Program Files\Tellumo Print Bridge"
INSTALLED_EXE = INSTALL_FOLDER + r"\print-bridge.exe"
CMD = r"C:\windows\system32\cmd.exe"
CONHOST = r"C:\windows\system32\conhost.exe"
STAND_IN_CONHOST = r"C:\stand-in\conhost.exe"
STAND_IN_RECORD = r"C:\stand-in\conhost-call.txt"
# The start command: cmd's start opens the console window minimised (its first quoted argument is
# the title), and conhost.exe makes it a classic console window whatever the default terminal is.
START_ARGUMENTS = f'/c start "{PRODUCT}" /min "{CONHOST}" "{INSTALLED_EXE}"'
RUN_COMMAND = f'"{CMD}" {START_ARGUMENTS}'
SW_MINIMIZED = {2, 6, 7}  # SW_SHOWMINIMIZED, SW_MINIMIZE, SW_SHOWMINNOACTIVE
SW_SHOWMINNOACTIVE = 7
ENTRY = PRODUCT + ".lnk"
ICON = os.path.join(os.path.dirname(__file__), "..", "..", "print-bridge", "windows", "print-bridge.ico")
# CustomAction.Type bits of an action that runs from the install script as LocalSystem.
DEFERRED, NO_IMPERSONATE = 0x400, 0x800


def msi_property(msi, name):
    table = subprocess.run(["msiinfo", "export", msi, "Property"], capture_output=True, text=True, check=True).stdout
    for line in table.splitlines():
        key, _, value = line.partition("\t")
        if key == name:
            return value
    raise KeyError(name)


def msi_table(msi, table):
    """The rows of a table as {first field: the other fields}."""
    output = subprocess.run(["msiinfo", "export", msi, table], capture_output=True, text=True, check=True).stdout
    return {fields[0]: fields[1:] for fields in (line.split("\t") for line in output.splitlines()[3:])}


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
        # The newer package as a vendor ships it: program and package signed.
        certificate = ThrowAwayCertificate(cls.work)
        cls.signed_exe, cls.newer_msi = signed_release(certificate, EXE, cls.newer_version, cls.work)
        cls.wine = WinePrefix(env=cls.cups.env)
        cls.addClassCleanup(cls.wine.close)
        # Windows puts a per-machine package's Start menu entry in the all-users Start menu; Wine
        # 8's msi puts it in the user's.
        cls.start_menus = [cls.wine.linux_path(cls.wine.variable(folder) + r"\Microsoft\Windows\Start Menu\Programs")
                           for folder in ("ProgramData", "APPDATA")]

    def msiexec(self, *args):
        """Runs msiexec with a log and Wine's trace of the programs started (see started_by)."""
        log = os.path.join(self.work, "msiexec.log")
        if os.path.exists(log):
            os.remove(log)
        self.trace = os.path.join(self.work, "msiexec-output.txt")
        if os.path.exists(self.trace):
            os.remove(self.trace)  # programs the last one started may still write to it
        status, output = self.wine.run("msiexec", *args, "/l*v", windows_path(log), trace_processes=True,
                                       output_file=self.trace)
        data = b""
        if os.path.exists(log):
            with open(log, "rb") as f:
                data = f.read()
        self.last_log = data.decode("utf-16" if data.startswith(b"\xff\xfe") else "utf-8", "replace")
        return status, "\n".join(line for line in output.splitlines() if "trace:process:" not in line)

    def started(self):
        """The programs that the last msiexec and the programs it started have started so far, as
        (program, arguments)."""
        with open(self.trace, encoding="utf-8", errors="replace") as f:
            return [program_and_arguments(line) for line in started_programs(f.read())]

    def started_by(self, name):
        """The arguments of each program of that file name started so far since the last msiexec."""
        return [arguments for program, arguments in self.started() if program.lower().endswith("\\" + name)]

    def assertStartedWithTheStartCommand(self):
        """The installer ran the start command, which ran conhost.exe with the bridge (cmd does not
        wait for it). Wine's conhost runs no command line, so no bridge runs: the package did not
        start one directly."""
        self.assertEqual(self.started_by("cmd.exe"), [START_ARGUMENTS], self.started())
        self.assertTrue(wait_until(lambda: self.started_by("conhost.exe"), timeout=30), self.started())
        self.assertEqual(self.started_by("conhost.exe"), [f'"{INSTALLED_EXE}"'], self.started())
        self.assertEqual(self.started_by("print-bridge.exe"), [], self.started())
        self.assertEqual(self.bridges(), [])

    def bridges(self):
        return self.wine.programs("print-bridge.exe")

    def entries(self):
        """The Add/Remove Programs entries of the product: {key: values}."""
        return {key: values for key, values in self.wine.registry(UNINSTALL_KEY).items()
                if values.get("DisplayName") == PRODUCT}

    def run_value(self):
        return self.wine.registry(RUN_KEY).get(RUN_KEY.replace("HKLM", "HKEY_LOCAL_MACHINE"), {}).get(PRODUCT)

    def start_menu_entries(self):
        """The product's entries in the Start menu of all users and in this user's."""
        return [path for path in (os.path.join(menu, ENTRY) for menu in self.start_menus) if os.path.exists(path)]

    def assertOneStartMenuEntry(self):
        """The entry starts cmd.exe with the start command, minimised, in the program's folder,
        with the product's icon; returns what it holds."""
        entries = self.start_menu_entries()
        self.assertEqual(len(entries), 1, entries)
        link = read_shell_link(entries[0])
        self.assertEqual({field: link[field] for field in
                          ("target", "arguments", "working_folder", "show_command", "icon_index")},
                         {"target": CMD, "arguments": START_ARGUMENTS, "working_folder": INSTALL_FOLDER + "\\",
                          "show_command": SW_SHOWMINNOACTIVE, "icon_index": 0})
        self.assertEqual(sha256(self.wine.linux_path(link["icon_location"])), sha256(ICON))
        return link

    def stand_in_call(self):
        """How cmd started the stand-in for conhost, once it has written it down: (show state, the
        command line it runs)."""
        def record():
            try:
                with open(self.wine.linux_path(STAND_IN_RECORD), encoding="utf-8-sig") as f:
                    lines = f.read().splitlines()
            except FileNotFoundError:
                return None
            return lines if len(lines) == 2 else None
        lines = wait_until(record, timeout=30)
        self.assertTrue(lines, "the stand-in for conhost did not run")
        show, command = lines
        return (None if show == "show -" else int(show.split()[1])), command

    def start_from_the_start_menu(self):
        """Runs the Start menu entry's command in its working folder, as Explorer does, with the
        stand-in for conhost; returns how the stand-in was started (see stand_in_call)."""
        link = self.assertOneStartMenuEntry()
        if os.path.exists(self.wine.linux_path(STAND_IN_RECORD)):
            os.remove(self.wine.linux_path(STAND_IN_RECORD))
        batch = os.path.join(self.work, "start-menu.bat")
        with open(batch, "w", newline="\r\n") as f:
            f.write(f'cd /d "{link["working_folder"]}"\n')
            f.write(f'"{link["target"]}" {link["arguments"].replace(CONHOST, STAND_IN_CONHOST)}\n')
        status, output = self.wine.run("cmd", "/c", windows_path(batch))
        self.assertEqual(status, 0, output)
        return self.stand_in_call()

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

    def set_run_value(self, command):
        status, output = self.wine.run("reg", "add", RUN_KEY, "/v", PRODUCT, "/t", "REG_SZ", "/d", command, "/f")
        self.assertEqual(status, 0, output)

    def assertOneBridgeAnswers(self, version):
        self.assertTrue(wait_until(lambda: port_is_open(), timeout=30), "no bridge listens on port 19000")
        self.assertEqual(len(self.bridges()), 1, self.bridges())
        status, reply = call("GET", "/health")
        self.assertEqual((status, reply["status"], reply["version"]), (200, "ok", version))

    def test_0_running_copies_are_stopped_as_localsystem_before_any_file_is_replaced(self):
        # What Wine cannot show (it has no UAC): the action runs from the install script, not as
        # the user who started the install, and before the old product or any file goes.
        actions = msi_table(MSI, "CustomAction")
        kind, source, target = actions["StopRunningBridge"][:3]
        self.assertEqual(int(kind) & (DEFERRED | NO_IMPERSONATE), DEFERRED | NO_IMPERSONATE, kind)
        self.assertEqual((source, target), ("TASKKILL", "/F /IM print-bridge.exe"))
        self.assertEqual(actions["SetTaskkillPath"][2], "[System64Folder]taskkill.exe")
        sequence = {action: (condition, int(number)) for action, (condition, number) in
                    msi_table(MSI, "InstallExecuteSequence").items()}
        stop = sequence["StopRunningBridge"][1]
        self.assertLess(sequence["SetTaskkillPath"][1], sequence["InstallInitialize"][1])
        self.assertLess(sequence["InstallInitialize"][1], stop)
        for later in ("RemoveExistingProducts", "RemoveFiles", "InstallFiles"):
            self.assertLess(stop, sequence[later][1], later)
        # An upgrade, a repair and an uninstall stop it; a first install has nothing to stop.
        self.assertEqual(sequence["StopRunningBridge"][0], "Installed OR WIX_UPGRADE_DETECTED")

    def test_1_a_silent_install_puts_the_program_and_its_start_menu_entry_in_place_and_starts_nothing(self):
        status, output = self.msiexec("/i", windows_path(MSI), "/qn", "LAUNCHAPP=0")
        self.assertEqual(status, 0, output + self.last_log[-3000:])
        self.assertEqual(sha256(self.wine.linux_path(INSTALLED_EXE)), sha256(EXE))
        self.assertEqual(os.listdir(self.wine.linux_path(INSTALL_FOLDER)), ["print-bridge.exe"])
        self.assertEqual(self.run_value(), RUN_COMMAND)
        self.assertOneEntry(MSI, self.version)
        self.assertOneStartMenuEntry()
        # What Wine does not show: Windows puts the entry in the Start menu of all users.
        self.assertEqual(msi_property(MSI, "ALLUSERS"), "1")
        self.assertEqual(msi_table(MSI, "Shortcut")["StartMenuEntry"][0], "ProgramMenuFolder")
        # The start after an install happens before msiexec returns, if at all.
        self.assertEqual(self.started_by("cmd.exe"), [], self.started())
        self.assertEqual(self.bridges(), [])

    def test_2_a_logon_starts_the_bridge_minimised_through_conhost_and_it_prints(self):
        # For this logon the stand-in takes conhost's place in the Run value; it records how cmd
        # started it and runs the bridge as conhost would.
        stand_in = self.wine.linux_path(STAND_IN_CONHOST)
        os.makedirs(os.path.dirname(stand_in))
        shutil.copy(CONHOST_STAND_IN, stand_in)
        self.set_run_value(RUN_COMMAND.replace(CONHOST, STAND_IN_CONHOST))
        status, output = self.wine.run("wineboot")  # without --init: a logon, which runs HKLM\...\Run
        self.assertEqual(status, 0, output)
        self.assertOneBridgeAnswers(self.version)
        show, command = self.stand_in_call()
        self.assertEqual(command, f'"{INSTALLED_EXE}"')
        self.assertIn(show, SW_MINIMIZED)
        receipt = bytes(range(256)) + b"\x1b@Tellumo\n\x1dV\x00"
        status, reply = print_job("Kitchen", receipt)
        self.assertEqual((status, reply.get("bytes_written")), (200, len(receipt)), reply)
        self.assertEqual(self.cups.listeners["Kitchen"].wait_for_jobs(1), [receipt])

    def test_3_a_newer_package_replaces_the_running_copy_and_starts_it_with_the_start_command(self):
        [running] = self.bridges()
        status, output = self.msiexec("/i", windows_path(self.newer_msi), "/qn")
        self.assertEqual(status, 0, output + self.last_log[-3000:])
        self.assertNotIn(running, self.bridges(), "the old copy still runs")
        # taskkill runs twice: in the newer package's install and in the older one's removal.
        self.assertIn("/F /IM print-bridge.exe", self.started_by("taskkill.exe"), self.started())
        self.assertStartedWithTheStartCommand()
        self.assertOneEntry(self.newer_msi, self.newer_version)
        self.assertEqual(self.run_value(), RUN_COMMAND)
        self.assertOneStartMenuEntry()
        self.assertEqual(sha256(self.wine.linux_path(INSTALLED_EXE)), sha256(self.signed_exe))

    def test_4_the_start_menu_entry_starts_the_bridge_minimised_through_conhost(self):
        show, command = self.start_from_the_start_menu()
        self.assertEqual(command, f'"{INSTALLED_EXE}"')
        self.assertIn(show, SW_MINIMIZED)
        # Both packages hold the same program.
        self.assertOneBridgeAnswers(self.version)

    def test_5_a_repair_replaces_the_running_copy_and_starts_it_with_the_start_command(self):
        [running] = self.bridges()
        code = msi_property(self.newer_msi, "ProductCode")
        # `msiexec /fa` fails under Wine; this is the same repair through its properties.
        status, output = self.msiexec("/i", code, "REINSTALL=ALL", "REINSTALLMODE=vomus", "/qn")
        self.assertEqual(status, 0, output + self.last_log[-3000:])
        self.assertIn("Action start", self.last_log)  # the log is of the repair that ran
        self.assertNotIn(running, self.bridges(), "the copy whose program was replaced still runs")
        self.assertStartedWithTheStartCommand()
        self.assertOneEntry(self.newer_msi, self.newer_version)
        self.assertOneStartMenuEntry()

    def test_6_an_older_package_is_refused_and_leaves_the_running_copy_alone(self):
        self.start_from_the_start_menu()
        self.assertOneBridgeAnswers(self.version)
        [running] = self.bridges()
        status, output = self.msiexec("/i", windows_path(MSI), "/qn")
        # Refused: msiexec fails (1603, which Wine passes on modulo 256 as 67) and nothing changes.
        self.assertNotEqual(status, 0, output + self.last_log[-3000:])
        self.assertEqual((self.started_by("taskkill.exe"), self.started_by("cmd.exe")), ([], []), self.started())
        self.assertOneEntry(self.newer_msi, self.newer_version)
        self.assertEqual(self.bridges(), [running])
        self.assertEqual(self.run_value(), RUN_COMMAND)
        self.assertOneStartMenuEntry()

    def test_7_an_uninstall_stops_the_bridge_and_leaves_nothing(self):
        self.assertEqual(len(self.bridges()), 1)
        icon = read_shell_link(self.start_menu_entries()[0])["icon_location"]
        status, output = self.msiexec("/x", msi_property(self.newer_msi, "ProductCode"), "/qn")
        self.assertEqual(status, 0, output + self.last_log[-3000:])
        self.assertEqual(wait_until(lambda: not self.bridges() and not port_is_open(), timeout=10), True,
                         f"still running: {self.bridges()}")
        self.assertEqual(self.started_by("cmd.exe"), [], self.started())
        self.assertFalse(os.path.exists(self.wine.linux_path(INSTALL_FOLDER)))
        self.assertIsNone(self.run_value())
        self.assertEqual(self.entries(), {})
        self.assertEqual(self.start_menu_entries(), [])
        self.assertFalse(os.path.exists(self.wine.linux_path(icon)), icon)


if __name__ == "__main__":
    unittest.main()
