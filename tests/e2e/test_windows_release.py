"""The Windows release as Windows and its tools read it, checked with tools that are not ours:
the program's version block, manifest and icon (pefile), the MSI's icon (msiinfo), and the
signatures that `make windows SIGN_PFX=...` adds (osslsigncode verify, against a throw-away
authority made here).

pefile is Debian's python3-pefile, so this runs under Debian's python3."""
import os
import re
import shutil
import subprocess
import tempfile
import unittest

import pefile

from signing import SIGNER, ThrowAwayCertificate, signed_release

EXE = os.environ["BRIDGE_WINDOWS_EXE"]
MSI = os.environ["BRIDGE_MSI"]
VERSION = os.environ["BRIDGE_VERSION"]
ICON = os.path.join(os.path.dirname(__file__), "..", "..", "print-bridge", "windows", "print-bridge.ico")
WINDOWS_10_AND_11 = "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"


def msi_table(msi, table, folder):
    """The rows of a table as lists of fields; binary fields are written to `folder`."""
    output = subprocess.run(["msiinfo", "export", msi, table], cwd=folder, capture_output=True, text=True,
                            check=True).stdout
    return [line.rstrip("\r").split("\t") for line in output.splitlines()[3:]]


def resources(pe, kind):
    """{id: [data of each language]} of one resource type."""
    found = {}
    for entry in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        if entry.id == kind:
            for item in entry.directory.entries:
                found[item.id] = [pe.get_data(language.data.struct.OffsetToData, language.data.struct.Size)
                                  for language in item.directory.entries]
    return found


class IdentityTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.pe = pefile.PE(EXE)

    def test_the_version_block_names_the_product_and_its_version(self):
        strings = {}
        for info in self.pe.FileInfo[0]:
            if info.Key == b"StringFileInfo":
                for table in info.StringTable:
                    strings.update({k.decode(): v.decode() for k, v in table.entries.items()})
        self.assertEqual({name: strings.get(name) for name in
                          ("ProductName", "CompanyName", "FileDescription", "OriginalFilename", "FileVersion",
                           "ProductVersion")},
                         {"ProductName": "Tellumo Print Bridge", "CompanyName": "Tellumo",
                          "FileDescription": "Tellumo Print Bridge", "OriginalFilename": "print-bridge.exe",
                          "FileVersion": VERSION, "ProductVersion": VERSION})
        # The numeric form, which Explorer compares: major.minor.patch.0.
        fixed = self.pe.VS_FIXEDFILEINFO[0]
        major, minor, patch = (int(part) for part in VERSION.split("."))
        self.assertEqual((fixed.FileVersionMS, fixed.FileVersionLS, fixed.ProductVersionMS, fixed.ProductVersionLS),
                         ((major << 16) | minor, patch << 16) * 2)

    def test_one_manifest_runs_it_as_invoker_on_windows_10_and_11_and_says_nothing_else(self):
        manifests = resources(self.pe, pefile.RESOURCE_TYPE["RT_MANIFEST"])
        self.assertEqual(list(manifests), [1])  # the id Windows reads for a program
        [text] = manifests[1]
        text = text.decode("utf-8")
        self.assertRegex(text, r'<requestedExecutionLevel level="asInvoker" uiAccess="false"/>')
        self.assertEqual(re.findall(r'<supportedOS Id="([^"]+)"/>', text), [WINDOWS_10_AND_11])
        # Settings that would change how the program behaves (code page, DPI, long paths, ...).
        elements = set(re.findall(r"<(\w+)", text))
        self.assertEqual(elements, {"assembly", "trustInfo", "security", "requestedPrivileges",
                                    "requestedExecutionLevel", "compatibility", "application", "supportedOS"})

    def test_the_program_and_the_msi_carry_the_products_icon(self):
        with open(ICON, "rb") as f:
            icon = f.read()
        # The icon file's images, each an RT_ICON of the program, grouped under one RT_GROUP_ICON.
        count = int.from_bytes(icon[4:6], "little")
        images = []
        for i in range(count):
            size, offset = (int.from_bytes(icon[6 + 16 * i + at:6 + 16 * i + at + 4], "little") for at in (8, 12))
            images.append(icon[offset:offset + size])
        self.assertGreaterEqual(count, 4)
        groups = resources(self.pe, pefile.RESOURCE_TYPE["RT_GROUP_ICON"])
        self.assertEqual(len(groups), 1)
        self.assertEqual(int.from_bytes(groups[next(iter(groups))][0][4:6], "little"), count)
        self.assertEqual(sorted(data for [data] in resources(self.pe, pefile.RESOURCE_TYPE["RT_ICON"]).values()),
                         sorted(images))
        with tempfile.TemporaryDirectory() as folder:
            properties = dict(row[:2] for row in msi_table(MSI, "Property", folder))
            [[name, stream]] = msi_table(MSI, "Icon", folder)
            self.assertEqual(properties["ARPPRODUCTICON"], name)
            with open(os.path.join(folder, "Icon", stream), "rb") as f:  # msiinfo writes streams to Icon/
                self.assertEqual(f.read(), icon)


class SigningTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="bridge-sign-")
        cls.addClassCleanup(shutil.rmtree, cls.work, ignore_errors=True)
        cls.certificate = ThrowAwayCertificate(cls.work)
        cls.exe, cls.msi = signed_release(cls.certificate, EXE, VERSION, cls.work)

    def verify(self, path):
        return subprocess.run(["osslsigncode", "verify", "-CAfile", self.certificate.ca, "-in", path],
                              capture_output=True, text=True, timeout=60)

    def assertSignedByTheCertificate(self, path):
        result = self.verify(path)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertIn("Signature verification: ok", result.stdout)
        self.assertIn(f"CN={SIGNER}", result.stdout)

    def test_the_program_the_msi_and_the_program_inside_it_are_signed(self):
        self.assertSignedByTheCertificate(self.exe)
        self.assertSignedByTheCertificate(self.msi)
        extracted = os.path.join(self.work, "extracted")
        subprocess.run(["msiextract", "-C", extracted, self.msi], check=True, capture_output=True, timeout=60)
        [inside] = [os.path.join(folder, name) for folder, _, names in os.walk(extracted) for name in names
                    if name == "print-bridge.exe"]
        self.assertSignedByTheCertificate(inside)
        with open(inside, "rb") as a, open(self.exe, "rb") as b:
            self.assertEqual(a.read(), b.read())

    def test_a_changed_byte_breaks_the_signature(self):
        with open(self.exe, "rb") as f:
            data = bytearray(f.read())
        data[len(data) // 3] ^= 0xFF
        tampered = os.path.join(self.work, "tampered.exe")
        with open(tampered, "wb") as f:
            f.write(data)
        self.assertNotEqual(self.verify(tampered).returncode, 0)

    def test_the_password_never_shows_and_a_wrong_one_fails_the_build(self):
        copy = os.path.join(self.work, "again.exe")
        shutil.copy(EXE, copy)
        done = self.certificate.sign(copy)
        self.assertEqual(done.returncode, 0, done.stderr)
        wrong = self.certificate.sign(copy, password=self.certificate.password[::-1])
        self.assertNotEqual(wrong.returncode, 0)
        for output in (done.stdout, done.stderr, wrong.stdout, wrong.stderr):
            self.assertNotIn(self.certificate.password, output)
            self.assertNotIn(self.certificate.password[::-1], output)


if __name__ == "__main__":
    unittest.main()
