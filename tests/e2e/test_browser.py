"""The example page in a real browser: printing from an allowed origin, refusal from another."""
import base64
import json
import os
import subprocess
import unittest

from bridge_process import Bridge
from cups_server import PrivateCups

BROWSER_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "browser")


class BrowserTest(unittest.TestCase):
    def test_the_example_page_prints_from_its_origin_and_is_refused_from_another(self):
        with PrivateCups() as cups, Bridge(env=cups.env) as bridge:
            run = subprocess.run(["node", "scenario.mjs"], cwd=BROWSER_DIR, capture_output=True, text=True,
                                 timeout=240)
            self.assertEqual(run.returncode, 0, run.stderr)
            seen = json.loads(run.stdout.strip().splitlines()[-1])

            allowed = seen["allowed"]
            self.assertEqual(allowed["state"], "ready")
            self.assertEqual(allowed["message"], "Connected to the printer bridge 1.0.0. Choose a printer and print.")
            self.assertEqual(allowed["printers"], ["Bar", "Kitchen"])
            receipt = base64.b64decode(seen["expectedReceipt"])
            self.assertEqual(allowed["status"], f"Printed {len(receipt)} bytes on Kitchen.")
            self.assertEqual(cups.listeners["Kitchen"].wait_for_jobs(1), [receipt])
            # A JSON body makes the browser ask first: the preflight, then the print itself.
            self.assertIn("OPTIONS /print 204", allowed["statuses"])
            self.assertIn("POST /print 200", allowed["statuses"])

            refused = seen["refused"]
            # A page on this device needs no permission: the client names the bridge's refusal.
            self.assertEqual(refused["state"], "origin-refused")
            self.assertIn("does not accept print jobs from this site", refused["message"])
            for name, outcome in refused["fetches"].items():
                self.assertTrue(outcome.startswith("TypeError"), f"{name}: {outcome}")
            self.assertIn("POST /print 403", refused["statuses"])

            self.assertEqual(cups.listeners["Kitchen"].take_jobs(), [receipt])
            cups.assert_nothing_printed()  # nothing since, on either queue
            job_lines = [m for m in bridge.messages_until_now() if m.startswith("🖨️  Print job received")]
            self.assertEqual(job_lines, ["🖨️  Print job received for: Kitchen"])


if __name__ == "__main__":
    unittest.main()
