// BridgeReceiptPrinter in a faked browser: the printer object an app drives as it would drive a
// WebUSB or WebSerial receipt printer.
import { test } from "node:test";
import assert from "node:assert/strict";
import { BridgeReceiptPrinter } from "../index.js";
import { browser, failedToFetch, failure, json } from "./fake-browser.js";

const health = { status: "ok", version: "1.0.0", os: "windows", timestamp: "2026-12-15T10:00:00Z" };

// A bridge with the printers `names` that keeps every print job it is sent. `bridge.now` says how
// it behaves from then on: "up", "stopped" (nothing listens), "blocked" (the user has since
// blocked the site in the browser), "refused" (a bridge that does not serve this site's origin),
// "hung" (never answers) or "failing" (answers prints with 500).
function bridge(names, states = { "loopback-network": "granted" }) {
  const jobs = [];
  const control = { jobs, now: "up" };
  const seen = browser({ states, network: async (url, options) => {
    const answersNoCors = control.now === "refused" && options.mode === "no-cors";
    if (answersNoCors) return new Response(null, { status: 200 });
    if (["stopped", "blocked", "refused"].includes(control.now)) throw new TypeError("Failed to fetch");
    if (control.now === "hung") {
      return new Promise((resolve, reject) => {
        options.signal.addEventListener("abort", () => reject(new DOMException("aborted", "AbortError")));
      });
    }
    const path = new URL(url).pathname;
    if (path === "/health") return json(200, health);
    if (path === "/printers") return json(200, { printers: names, count: names.length });
    if (control.now === "failing") return json(500, { error: "Failed to write", message: "The printer is offline." });
    const job = JSON.parse(options.body);
    jobs.push([job.printer_name, [...Buffer.from(job.data_base64, "base64")]]);
    return json(200, { success: true, printer_name: job.printer_name, bytes_written: 3, message: "ok" });
  } });
  control.seen = seen;
  control.become = (behaviour) => {
    control.now = behaviour;
    seen.answer(behaviour === "blocked" ? "denied" : "granted");
  };
  return control;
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

test("switching printers ends the connection before; a printer not listed leaves it as it was", async () => {
  bridge(["Bar", "Kitchen"]);
  const printer = new BridgeReceiptPrinter();
  const fired = events(printer);
  await printer.connect();
  await printer.reconnect({ name: "Kitchen" });
  const missing = await failure(printer.reconnect({ name: "Gone" }));
  assert.equal(missing.error, "No such printer");
  assert.deepEqual(fired, ["connected Bar", "disconnected Bar", "connected Kitchen"]);
  assert.equal(printer.device.name, "Kitchen");
});

test("a connected listener that throws leaves the printer unconnected, and connect rejects with its failure", async () => {
  const cases = [
    // the call, which of three listeners throws, what the listeners heard
    ["connect", 0, ["0 connected Bar", "disconnected Bar"]],
    ["connect", 1, ["0 connected Bar", "1 connected Bar", "disconnected Bar"]],
    ["reconnect", 2, ["0 connected Bar", "1 connected Bar", "2 connected Bar", "disconnected Bar"]],
  ];
  for (const [call, thrower, heard] of cases) {
    const { jobs } = bridge(["Bar"]);
    const printer = new BridgeReceiptPrinter();
    const fired = [];
    const refusal = new Error("the app refuses this bridge");
    for (const i of [0, 1, 2]) {
      printer.addEventListener("connected", (device) => {
        fired.push(`${i} connected ${device.name}`);
        assert.equal(printer.device, null, "not connected while its listeners run");
        if (i === thrower) throw refusal;
      });
    }
    printer.addEventListener("disconnected", (device) => fired.push(`disconnected ${device.name}`));
    await assert.rejects(printer[call](), (failure) => failure === refusal, `${call}, listener ${thrower}`);
    assert.equal(printer.device, null);
    assert.deepEqual(fired, heard);
    await assert.rejects(printer.print([0x0a]), /No printer is connected/);
    assert.deepEqual(jobs, []);
  }
});

test("a call that finds the bridge gone disconnects the printer; a silent or failing bridge does not", async () => {
  const cases = [
    // what the bridge does, the call, the code it rejects with, whether the printer is still connected
    ["stopped", "print", "not-running", false],
    ["stopped", "getPrinters", "not-running", false],
    ["stopped", "reconnect", "not-running", false],
    ["stopped", "connect", "not-running", false],
    ["blocked", "print", "blocked-by-browser", false],
    ["blocked", "reconnect", "blocked-by-browser", false],
    ["refused", "print", "origin-refused", false],
    ["hung", "print", "timeout", true],
    ["failing", "print", "bridge-failure", true],
  ];
  for (const [behaviour, call, code, stillConnected] of cases) {
    const label = `${behaviour}, ${call}`;
    const { become } = bridge(["Bar"]);
    const printer = new BridgeReceiptPrinter({ timeoutMs: 50 });
    await printer.connect();
    const fired = events(printer);
    become(behaviour);
    const error = await failure(call === "print" ? printer.print([0x0a]) : printer[call]());
    assert.equal(error.code, code, label);
    assert.equal(printer.device?.name, stillConnected ? "Bar" : undefined, label);
    assert.deepEqual(fired, stillConnected ? [] : ["disconnected Bar"], label);
    // Once the bridge is back, the next connect makes the printer usable again.
    become("up");
    await printer.connect();
    assert.deepEqual(fired.slice(-1), ["connected Bar"], label);
  }
});

test("a disconnected listener cannot keep the printer: its failure is reported and the others still hear", async () => {
  const { reported } = bridge(["Bar"]).seen;
  const printer = new BridgeReceiptPrinter();
  const fault = new Error("the listener's own fault");
  const heard = [];
  printer.addEventListener("disconnected", () => { throw fault; });
  printer.addEventListener("disconnected", (device) => heard.push(device.name));
  await printer.connect();
  await printer.disconnect();
  assert.equal(printer.device, null);
  assert.deepEqual(heard, ["Bar"]);
  assert.deepEqual(reported, [fault]);
});
