"""Requests to the bridge on port 19000 as a web application's server-side code would send them."""
import base64
import http.client
import json


def call(method, path, body=None, headers=None, timeout=120):
    """The reply's status and its JSON value (None for an empty body)."""
    connection = http.client.HTTPConnection("127.0.0.1", 19000, timeout=timeout)
    try:
        connection.request(method, path, body=body, headers=headers or {})
        reply = connection.getresponse()
        data = reply.read()
        return reply.status, json.loads(data) if data else None
    finally:
        connection.close()


def print_job(printer, receipt, wrap=False, headers=None):
    """POST /print of the receipt's bytes; `wrap` breaks the Base64 text into CR LF lines."""
    text = base64.encodebytes(receipt).decode().replace("\n", "\r\n") if wrap else base64.b64encode(receipt).decode()
    return call("POST", "/print", json.dumps({"printer_name": printer, "data_base64": text}),
                {"Content-Type": "application/json", **(headers or {})})
