"""The print request reader and Python's json module agree on which bodies hold a well-formed
first JSON value, over generated bodies and mutations of them.

Usage: json_differential_test.py READER_TOOL
"""
import json
import random
import struct
import subprocess
import sys
import unittest

READER = sys.argv.pop(1) if len(sys.argv) > 1 else None
BODIES = 40000


def random_value(rng, depth=0):
    kinds = ["string", "number", "true", "false", "null"] + (["object", "array"] * 2 if depth < 6 else [])
    kind = rng.choice(kinds)
    if kind == "object":
        keys = ["printer_name", "data_base64", "PRINTER_NAME", "x", "", "é", "a\u017fb"]
        return {rng.choice(keys) + str(rng.randint(0, 3) if rng.random() < 0.3 else ""): random_value(rng, depth + 1)
                for _ in range(rng.randint(0, 4))}
    if kind == "array":
        return [random_value(rng, depth + 1) for _ in range(rng.randint(0, 4))]
    if kind == "string":
        return "".join(rng.choice(["a", "Z", " ", "\"", "\\", "/", "\n", "\u00e9", "\u2028", "\U0001f5a8", "\x01"])
                       for _ in range(rng.randint(0, 8)))
    if kind == "number":
        return rng.choice([0, -1, 42, 10 ** 20, -0.5, 1.5e-7, 123456.789])
    return {"true": True, "false": False, "null": None}[kind]


def serialize(rng, value):
    text = json.dumps(value, ensure_ascii=rng.random() < 0.5, separators=rng.choice([(",", ":"), (", ", ": ")]))
    return rng.choice(["", " ", "\r\n\t"]) + text + rng.choice(["", " ", "\n", " trailing", "}", "]"])


MUTATION_BYTES = b'{}[]:,"\\ -+.eE0123456789tfnulrsa\t\r\n\x00\x1f\x7f\xc3\xa9\xff'


def mutate(rng, body):
    body = bytearray(body)
    for _ in range(rng.randint(1, 3)):
        action = rng.choice(["delete", "insert", "replace", "truncate"])
        at = rng.randrange(len(body) + 1)
        if action == "delete" and at < len(body):
            del body[at]
        elif action == "insert":
            body.insert(at, rng.choice(MUTATION_BYTES))
        elif action == "replace" and at < len(body):
            body[at] = rng.choice(MUTATION_BYTES)
        elif action == "truncate":
            del body[at:]
    return bytes(body)


def python_accepts_first_value(body):
    """Whether the body starts (after JSON whitespace) with a complete, well-formed JSON value."""
    text = body.decode("utf-8", "surrogateescape").lstrip(" \t\r\n")

    def reject(constant):
        raise ValueError(constant)

    try:
        json.JSONDecoder(parse_constant=reject).raw_decode(text)
        return True
    except ValueError:
        return False


def comparable(body):
    # A top-level number is read byte by byte by the bridge, so "1." is an unfinished number to
    # it, while Python's decoder takes the "1" and stops; such bodies are refused either way
    # (a number is no print request), so they are left out of the comparison.
    stripped = body.lstrip(b" \t\r\n")
    return not stripped[:1] or stripped[:1] not in b"-0123456789"


class JsonDifferentialTest(unittest.TestCase):
    def test_reader_and_python_agree_on_syntax(self):
        rng = random.Random(20261215)
        bodies = []
        while len(bodies) < BODIES:
            body = serialize(rng, random_value(rng)).encode("utf-8", "surrogatepass")
            if rng.random() < 0.7:
                body = mutate(rng, body)
            if comparable(body):
                bodies.append(body)
        stdin = b"".join(struct.pack(">I", len(b)) + b for b in bodies)
        kinds = subprocess.run([READER], input=stdin, capture_output=True, check=True).stdout.decode().split()
        self.assertEqual(len(kinds), len(bodies))
        disagreements = []
        accepted = 0
        for body, kind in zip(bodies, kinds):
            reader_accepts = kind in ("ok", "wrongKind")
            accepted += reader_accepts
            if reader_accepts != python_accepts_first_value(body):
                disagreements.append((body, kind))
        self.assertEqual(disagreements[:10], [])
        # Both kinds of body were in the mix.
        self.assertGreater(accepted, BODIES // 10)
        self.assertLess(accepted, BODIES - BODIES // 10)


if __name__ == "__main__":
    unittest.main()
