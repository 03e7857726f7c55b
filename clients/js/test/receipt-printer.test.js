// BridgeReceiptPrinter in a faked browser: the printer object an app drives as it would drive a
// WebUSB or WebSerial receipt printer.
import { test } from "node:test";
import assert from "node:assert/strict";
import { BridgeReceiptPrinter } from "../index.js";
import { browser, failedToFetch, failure, json } from "./fake-browser.js";

const health = { status: "ok", version: "1.0.0", os: "windows", timestamp: "2026-12-15T10:00:00Z" };

// A bridge with the printers `names` that keeps every print job it is sent.
function bridge(names, states = { "loopback-network": "granted" }) {
  const jobs = [];
  const seen = browser({ states, network: async (url, options) => {
    const path = new URL(url).pathname;
    if (path === "/health") return json(200, health);
    if (path === "/printers") return json(200, { printers: names, count: names.length });
    const job = JSON.parse(options.body);
    jobs.push([job.printer_name, [...Buffer.from(job.data_base64, "base64")]]);
    return json(200, { success: true, printer_name: job.printer_name, bytes_written: 3, message: "ok" });
  } });
  return { jobs, seen };
}

// The events a printer fired, in order, as "connected Bar".
function events(printer) {
  const fired = [];
  for (const type of ["connected", "disconnected"]) {
    printer.addEventListener(type, (device) => fired.push(`${type} ${device.name}`));
  }
  return fired;
}

test("connect picks the named printer or else the first listed, prints on it and disconnects", async () => {
  const cases = [
    // options, the printer it connects to
    [{}, "Bar"],
    [{ printer: "Kitchen" }, "Kitchen"],
  ];
  for (const [options, name] of cases) {
    const { jobs, seen } = bridge(["Bar", "Kitchen"], { "loopback-network": "prompt" });
    const printer = new BridgeReceiptPrinter(options);
    const fired = events(printer);
    const device = await printer.connect();
    assert.deepEqual(device, { type: "bridge", name, baseUrl: "http://localhost:19000", bridgeVersion: "1.0.0" });
    assert.equal(seen.requests[0], "cors GET http://localhost:19000/health", "asks with a harmless request first");
    await printer.print(new Uint8Array([0x1b, 0x40, 0x0a]));
    await printer.print([0x1d, 0x56, 0x00]);
    await printer.disconnect();
    await assert.rejects(printer.print([0x0a]), /No printer is connected/);
    assert.deepEqual(jobs, [[name, [0x1b, 0x40, 0x0a]], [name, [0x1d, 0x56, 0x00]]]);
    assert.deepEqual(fired, [`connected ${name}`, `disconnected ${name}`]);
    assert.equal(printer.device, null);
  }
});

test("reconnect takes back a device without asking the user, and refuses where the browser would ask", async () => {
  const { jobs, seen } = bridge(["Bar", "Kitchen"]);
  const printer = new BridgeReceiptPrinter();
  const fired = events(printer);
  await printer.reconnect({ type: "bridge", name: "Kitchen" });
  await printer.print([0x0a]);
  assert.deepEqual(jobs, [["Kitchen", [0x0a]]]);
  assert.deepEqual(fired, ["connected Kitchen"]);

  for (const state of ["prompt", "denied"]) {
    const asked = bridge(["Bar"], { "loopback-network": state }).seen;
    const error = await failure(new BridgeReceiptPrinter().reconnect({ name: "Bar" }));
    assert.deepEqual([error.code, error.permission], ["blocked-by-browser", state]);
    assert.deepEqual(asked.requests, [], "nothing sent: a request would make the browser ask");
  }
  assert.ok(seen.requests.length > 0);
});

test("a printer that is not there, and a bridge that is not, fail as BridgeErrors and fire nothing", async () => {
  const cases = [
    // printers listed, options, the code, the bridge's error
    [["Bar"], { printer: "Kitchen" }, "bridge-failure", "No such printer"],
    [[], {}, "bridge-failure", "No printers"],
    [null, {}, "not-running", ""],
  ];
  for (const [names, options, code, bridgeError] of cases) {
    if (names) bridge(names);
    else browser({ states: { "loopback-network": "granted" }, network: failedToFetch });
    const printer = new BridgeReceiptPrinter(options);
    const fired = events(printer);
    const error = await failure(printer.connect());
    assert.deepEqual([error.code, error.error], [code, bridgeError]);
    assert.deepEqual(fired, []);
    assert.equal(printer.device, null);
  }
});

test("getPrinters lists the bridge's printers as objects; a removed listener hears nothing", async () => {
  bridge(["Bar", "Kitchen"]);
  const printer = new BridgeReceiptPrinter();
  assert.deepEqual(await printer.getPrinters(), [{ name: "Bar" }, { name: "Kitchen" }]);
  const heard = [];
  const listener = (device) => heard.push(device.name);
  printer.addEventListener("connected", listener);
  await printer.connect();
  printer.removeEventListener("connected", listener);
  await printer.connect();
  assert.deepEqual(heard, ["Bar"]);
});
