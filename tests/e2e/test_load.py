"""Sustained load: receipts of random sizes from 8 clients, 2,000 idle connections and a client
hammering /health; every receipt arrives byte for byte and the memory goes back down."""
import base64
import hashlib
import http.client
import json
import os
import random
import resource
import socket
import threading
import time
import unittest

from bridge_process import Bridge
from cups_server import PrivateCups

CLIENTS = 8
JOBS_PER_CLIENT = 200
IDLE_CONNECTIONS = 2000
QUEUES = ("Kitchen", "Bar")


def resident_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise AssertionError("no VmRSS")


def open_idle_connections(count):
    connections = []
    for _ in range(count):
        connection = socket.create_connection(("127.0.0.1", 19000), timeout=30)
        connection.sendall(b"GET /health HTTP/1.1\r\nHost: localhost:19000\r\n\r\n")
        connections.append(connection)
    for connection in connections:  # each has had one reply and now waits, kept alive
        reply = b""
        while not reply.endswith(b"}\n"):
            chunk = connection.recv(4096)
            assert chunk, f"the connection ended after {reply[:100]!r}"
            reply += chunk
        assert reply.startswith(b"HTTP/1.1 200 OK"), reply[:40]
    return connections


class LoadTest(unittest.TestCase):
    def test_sustained_printing_beside_idle_connections_and_health_checks(self):
        soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
        resource.setrlimit(resource.RLIMIT_NOFILE, (max(soft, min(hard, 8192)), hard))
        with PrivateCups(queues=QUEUES) as cups, Bridge(env=cups.env) as bridge:
            self.run_load(bridge, cups)

    def run_load(self, bridge, cups):
        pid = bridge.process.pid
        warm = http.client.HTTPConnection("127.0.0.1", 19000, timeout=30)
        warm.request("GET", "/printers")
        self.assertEqual(warm.getresponse().read(), b'{"printers":["Bar","Kitchen"],"count":2}\n')
        warm.close()
        start_kib = resident_kib(pid)

        idle = open_idle_connections(IDLE_CONNECTIONS)
        idle_kib = resident_kib(pid)
        per_idle = (idle_kib - start_kib) / IDLE_CONNECTIONS
        print(f"\nresident: {start_kib} KiB at start, {idle_kib} KiB with {IDLE_CONNECTIONS} idle connections "
              f"({per_idle:.2f} KiB each)")
        self.assertLessEqual(per_idle, 4, "an idle keep-alive connection costs more than 4 KiB")

        sent = {queue: [] for queue in QUEUES}
        failures = []
        lock = threading.Lock()
        printing_done = threading.Event()
        health = {"ok": 0, "other": 0}

        def print_jobs(seed):
            rng = random.Random(seed)
            connection = http.client.HTTPConnection("127.0.0.1", 19000, timeout=120)
            for _ in range(JOBS_PER_CLIENT):
                queue = rng.choice(QUEUES)
                receipt = rng.randbytes(rng.randint(1, 256 * 1024))
                body = json.dumps({"printer_name": queue, "data_base64": base64.b64encode(receipt).decode()})
                connection.request("POST", "/print", body, {"Content-Type": "application/json"})
                reply = connection.getresponse()
                answer = json.loads(reply.read())
                with lock:
                    if reply.status != 200 or answer.get("bytes_written") != len(receipt):
                        failures.append((reply.status, answer))
                    sent[queue].append(hashlib.sha256(receipt).hexdigest())
            connection.close()

        def hammer_health():
            connection = http.client.HTTPConnection("127.0.0.1", 19000, timeout=30)
            while not printing_done.is_set():
                connection.request("GET", "/health")
                reply = connection.getresponse()
                reply.read()
                health["ok" if reply.status == 200 else "other"] += 1
            connection.close()

        started = time.time()
        hammer = threading.Thread(target=hammer_health)
        hammer.start()
        clients = [threading.Thread(target=print_jobs, args=(seed,)) for seed in range(CLIENTS)]
        for client in clients:
            client.start()
        for client in clients:
            client.join()
        printing_done.set()
        hammer.join()
        print(f"{CLIENTS * JOBS_PER_CLIENT} jobs and {health['ok']} health checks in {time.time() - started:.1f} s")

        self.assertEqual(failures, [])
        self.assertEqual(health["other"], 0)
        self.assertGreater(health["ok"], 0)
        for queue in QUEUES:
            captured = cups.listeners[queue].wait_for_jobs(len(sent[queue]), timeout=300)
            self.assertEqual(sorted(hashlib.sha256(job).hexdigest() for job in captured), sorted(sent[queue]))

        for connection in idle:  # the idle connections were served all along
            connection.sendall(b"GET /health HTTP/1.1\r\nHost: localhost:19000\r\nConnection: close\r\n\r\n")
        for connection in idle:
            reply = b""
            while chunk := connection.recv(4096):
                reply += chunk
            self.assertTrue(reply.startswith(b"HTTP/1.1 200 OK"))
            connection.close()
        time.sleep(0.5)
        end_kib = resident_kib(pid)
        print(f"resident after the load: {end_kib} KiB")
        self.assertLess(end_kib, start_kib + 16 * 1024, "memory did not go back near its start")


if __name__ == "__main__":
    unittest.main()
