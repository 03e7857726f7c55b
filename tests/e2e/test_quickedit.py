"""The Windows build turns QuickEdit off in its console at start-up.

Wine gives a program a console of its own when its standard input is a terminal, so the probe
runs on a pseudo-terminal: it turns QuickEdit on in that console, starts print-bridge.exe in the
same console, and reads the console's input mode back once the bridge listens. Wine's console
keeps the mode bits as set, though it never freezes on a selection.

ctest runs this file in a network namespace of its own (private_network.sh), with a Wine prefix
of its own whose Wine server starts in there: port 19000 is the test's alone.
"""
import os
import pty
import subprocess
import tempfile
import threading
import unittest

from bridge_process import require_free_port
from wine_prefix import WinePrefix, windows_path

PROBE = os.environ["QUICKEDIT_PROBE"]
EXE = os.environ["BRIDGE_WINDOWS_EXE"]
ENABLE_QUICK_EDIT_MODE = 0x0040
ENABLE_EXTENDED_FLAGS = 0x0080


def drain(fd):
    try:
        while os.read(fd, 65536):
            pass
    except OSError:
        pass
    os.close(fd)


class QuickEditTest(unittest.TestCase):
    def test_the_bridge_turns_quickedit_off_and_keeps_the_other_modes(self):
        require_free_port()
        wine = WinePrefix()
        self.addCleanup(wine.close)
        controller, terminal = pty.openpty()
        # The terminal's output is read and dropped, so that the console never blocks on it.
        threading.Thread(target=drain, args=(controller,), daemon=True).start()
        with tempfile.TemporaryDirectory() as work:
            result = os.path.join(work, "modes.txt")
            # Errors go to a file: a Wine server that this command starts would hold a pipe open.
            with open(os.path.join(work, "errors.txt"), "w+b") as errors:
                try:
                    probe = subprocess.run(["wine", PROBE, windows_path(result), windows_path(EXE)], env=wine.env,
                                           stdin=terminal, stdout=terminal, stderr=errors, timeout=120)
                finally:
                    os.close(terminal)
                errors.seek(0)
                self.assertEqual(probe.returncode, 0, errors.read().decode(errors="replace"))
            with open(result) as f:
                before, after = (int(word, 16) for word in f.read().split())
        self.assertTrue(before & ENABLE_QUICK_EDIT_MODE, hex(before))
        self.assertEqual(after, (before & ~ENABLE_QUICK_EDIT_MODE) | ENABLE_EXTENDED_FLAGS,
                         f"before {before:#x}, after {after:#x}")


if __name__ == "__main__":
    unittest.main()
