"""A throw-away certificate authority and code-signing certificate for a test, made with openssl,
and the signing of `make windows SIGN_PFX=...`: the program, then the MSI built from it."""
import os
import secrets
import subprocess

HERE = os.path.dirname(os.path.abspath(__file__))
SIGN = os.path.join(HERE, "..", "..", "packaging", "windows", "sign.sh")
BUILD_MSI = os.path.join(HERE, "..", "..", "packaging", "windows", "build-msi.sh")
SIGNER = "Tellumo Test Code Signing"


def openssl(*args, env=None):
    subprocess.run(["openssl", *args], check=True, capture_output=True, env=env, timeout=60)


class ThrowAwayCertificate:
    """In `folder`: ca.pem, the authority to verify against, and cert.pfx, a code-signing
    certificate and key that it issued, locked with a random password."""

    def __init__(self, folder):
        self.ca = os.path.join(folder, "ca.pem")
        self.pfx = os.path.join(folder, "cert.pfx")
        self.password = secrets.token_urlsafe(18)
        key, ca_key, request, leaf = (os.path.join(folder, name) for name in ("leaf.key", "ca.key", "leaf.csr", "leaf.pem"))
        extensions = os.path.join(folder, "leaf.ext")
        with open(extensions, "w") as f:
            f.write("basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\n")
        openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", ca_key, "-out", self.ca, "-days", "2",
                "-subj", "/CN=Tellumo Test CA", "-addext", "basicConstraints=critical,CA:TRUE",
                "-addext", "keyUsage=critical,keyCertSign,cRLSign")
        openssl("req", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", request, "-subj", f"/CN={SIGNER}")
        openssl("x509", "-req", "-in", request, "-CA", self.ca, "-CAkey", ca_key, "-CAcreateserial", "-days", "2",
                "-out", leaf, "-extfile", extensions)
        openssl("pkcs12", "-export", "-inkey", key, "-in", leaf, "-certfile", self.ca, "-out", self.pfx,
                "-passout", "env:PFX_PASSWORD", env={**os.environ, "PFX_PASSWORD": self.password})

    def sign(self, *files, password=None):
        """Runs sign.sh on the files as `make windows` does; returns it completed, output and all."""
        env = {**os.environ, "SIGN_PFX": self.pfx, "SIGN_PASSWORD": self.password if password is None else password}
        env.pop("SIGN_TIMESTAMP_URL", None)
        return subprocess.run([SIGN, *files], env=env, capture_output=True, text=True, timeout=120)


def signed_release(certificate, exe, version, folder):
    """The program signed, and an MSI of the given version built from it and signed, in `folder`;
    returns their paths, as `make windows SIGN_PFX=...` leaves them."""
    program = os.path.join(folder, "print-bridge.exe")
    msi = os.path.join(folder, f"print-bridge-{version}-x64.msi")
    with open(exe, "rb") as source, open(program, "wb") as copy:
        copy.write(source.read())
    for step in ([SIGN, program], [BUILD_MSI, version, program, msi], [SIGN, msi]):
        done = certificate.sign(*step[1:]) if step[0] == SIGN else subprocess.run(step, capture_output=True, text=True,
                                                                                   timeout=120)
        if done.returncode != 0:
            raise RuntimeError(f"{step[0]} failed: {done.stdout}{done.stderr}")
    return program, msi
