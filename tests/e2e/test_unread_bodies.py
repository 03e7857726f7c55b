"""Requests answered from their head alone never cost memory for their bodies: a gigabyte sent
with a refused origin, to a path without a route, to an unclean path, with a wrong method or as a
preflight leaves the bridge's peak resident memory where it was, and the bridge prints as
before."""
import select
import socket
import threading
import time
import unittest

from bridge_client import call, print_job
from bridge_process import Bridge
from cups_server import PrivateCups

GIB = 1 << 30
BLOCK = b"x" * 65536
ALLOWED = "http://localhost:5173"

# Each request line with its head lines, and the status the bridge answers it with.
REFUSED = [
    ("POST /print", {"Origin": "https://evil.example", "Content-Type": "text/plain"}, 403),
    ("POST /nowhere", {"Origin": ALLOWED}, 404),
    ("POST //print", {"Origin": ALLOWED}, 301),
    ("PUT /print", {"Origin": ALLOWED}, 405),
    ("OPTIONS /print", {"Origin": ALLOWED, "Access-Control-Request-Method": "POST"}, 204),
]


def peak_resident_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    raise AssertionError("no VmHWM")


def send_huge_request(request_line, headers, chunked, length=GIB):
    """Sends the head, then up to `length` body bytes for as long as the bridge takes them, and
    stops at its reply. Returns the status and the number of body bytes sent."""
    framing = {"Transfer-Encoding": "chunked"} if chunked else {"Content-Length": str(length)}
    head = f"{request_line} HTTP/1.1\r\nHost: localhost:19000\r\n"
    head += "".join(f"{name}: {value}\r\n" for name, value in {**headers, **framing}.items()) + "\r\n"
    piece = b"%x\r\n%s\r\n" % (len(BLOCK), BLOCK) if chunked else BLOCK
    sock = socket.create_connection(("127.0.0.1", 19000), timeout=60)
    try:
        sock.sendall(head.encode())
        sock.setblocking(False)
        pending, sent, reply = b"", 0, b""
        deadline = time.time() + 120
        while time.time() < deadline:
            writers = [sock] if sent < length or pending else []
            readable, writable, _ = select.select([sock], writers, [], 10)
            if readable:
                try:
                    data = sock.recv(65536)
                except ConnectionResetError:
                    data = b""
                reply += data
                if b"\r\n" in reply or not data:
                    break
            elif writable:
                if not pending:
                    pending = piece
                    sent += len(BLOCK)
                try:
                    pending = pending[sock.send(pending):]
                except (BrokenPipeError, ConnectionResetError):
                    break
        status = int(reply.split(b" ", 2)[1]) if reply.startswith(b"HTTP/1.1 ") else None
        return status, sent
    finally:
        sock.close()


class UnreadBodiesTest(unittest.TestCase):
    def test_refused_gigabyte_bodies_leave_memory_where_it_was_and_printing_works(self):
        with PrivateCups() as cups, Bridge(env=cups.env) as bridge:
            self.check(bridge, cups)

    def check(self, bridge, cups):
        pid = bridge.process.pid
        self.assertEqual(call("GET", "/printers")[0], 200)
        before = peak_resident_kib(pid)

        for request_line, headers, status in REFUSED:
            for chunked in (False, True):
                with self.subTest(request=request_line, chunked=chunked):
                    answered, sent = send_huge_request(request_line, headers, chunked)
                    self.assertEqual(answered, status)
                    self.assertLess(sent, 64 << 20, "the bridge read on instead of closing")
        one_by_one = peak_resident_kib(pid)

        results = [None] * 8
        def send(index):
            request_line, headers, _ = REFUSED[index % len(REFUSED)]
            results[index] = send_huge_request(request_line, headers, chunked=index % 2 == 1)
        senders = [threading.Thread(target=send, args=(i,)) for i in range(8)]
        for sender in senders:
            sender.start()
        for sender in senders:
            sender.join()
        self.assertEqual([status for status, _ in results], [REFUSED[i % len(REFUSED)][2] for i in range(8)])
        at_once = peak_resident_kib(pid)
        print(f"\npeak resident: {before} KiB before, {one_by_one} KiB after ten 1 GiB requests one by one, "
              f"{at_once} KiB after eight at once")
        self.assertLess(at_once - before, 4 * 1024, "refused bodies grew the bridge's memory")

        receipt = b"\x1b@Still printing\n\x1dV\x00"
        status, reply = print_job("Kitchen", receipt, headers={"Origin": ALLOWED})
        self.assertEqual(status, 200, reply)
        self.assertEqual(cups.listeners["Kitchen"].wait_for_jobs(1), [receipt])


if __name__ == "__main__":
    unittest.main()
