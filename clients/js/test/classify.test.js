// The client's reading of a failure in browsers other than the chromium of the end-to-end tests:
// one that knows only the older permission name, one that knows none, and replies that are not
// the bridge's. The browser is played by globals: navigator.permissions, location and fetch.
import { test } from "node:test";
import assert from "node:assert/strict";
import { BridgeError, PrintBridge } from "../index.js";

// A browser whose permissions.query knows `states` ({name: state}) and whose fetch answers by
// `network(url, options)`.
function browser({ host = "app.tellumo.com", states = {}, network }) {
  const queried = [];
  Object.defineProperty(globalThis, "location", { value: { hostname: host }, configurable: true });
  Object.defineProperty(globalThis, "navigator", {
    configurable: true,
    value: {
      permissions: {
        async query({ name }) {
          queried.push(name);
          if (!(name in states)) throw new TypeError(`The provided value '${name}' is not a valid enum value`);
          return { state: states[name] };
        },
      },
    },
  });
  const requests = [];
  globalThis.fetch = async (url, options = {}) => {
    requests.push(`${options.mode ?? "cors"} ${options.method ?? "GET"} ${url}`);
    return network(url, options);
  };
  return { queried, requests };
}

const failedToFetch = async () => { throw new TypeError("Failed to fetch"); };
const json = (status, body) => new Response(JSON.stringify(body), { status, headers: { "Content-Type": "application/json" } });

async function failure(promise) {
  try {
    await promise;
  } catch (error) {
    assert.ok(error instanceof BridgeError, String(error));
    return error;
  }
  assert.fail("the call succeeded");
}

test("the permission's state, read by its current name, its older name, or not at all", async () => {
  const cases = [
    // page host, the names the browser knows, the state the client reports, the names it asked
    ["app.tellumo.com", { "loopback-network": "denied", "local-network-access": "granted" }, "denied", ["loopback-network"]],
    ["app.tellumo.com", { "local-network-access": "prompt" }, "prompt", ["loopback-network", "local-network-access"]],
    ["app.tellumo.com", {}, "unknown", ["loopback-network", "local-network-access"]],
    ["localhost", { "loopback-network": "prompt" }, "not-needed", []],
    ["127.0.0.1", { "loopback-network": "prompt" }, "not-needed", []],
  ];
  for (const [host, states, expected, asked] of cases) {
    const seen = browser({ host, states, network: failedToFetch });
    assert.equal(await new PrintBridge().accessState(), expected, `${host} ${JSON.stringify(states)}`);
    assert.deepEqual(seen.queried, asked);
  }
});

test("a failed request is named by the permission and by whether the bridge answers a no-cors request", async () => {
  const bridgeUp = (url, options) => (options.mode === "no-cors" ? new Response(null, { status: 200 }) : failedToFetch());
  const cases = [
    // names known with their states, the network, the code, whether the no-cors probe was sent
    [{ "loopback-network": "denied" }, bridgeUp, "blocked-by-browser", false],
    [{ "loopback-network": "prompt" }, bridgeUp, "blocked-by-browser", false],
    [{ "loopback-network": "granted" }, bridgeUp, "origin-refused", true],
    [{ "loopback-network": "granted" }, failedToFetch, "not-running", true],
    [{ "local-network-access": "granted" }, failedToFetch, "not-running", true],
    [{ "local-network-access": "denied" }, failedToFetch, "blocked-by-browser", false],
    [{}, bridgeUp, "origin-refused", true],
    [{}, failedToFetch, "unreachable", true],
  ];
  for (const [states, network, code, probed] of cases) {
    const seen = browser({ states, network });
    const error = await failure(new PrintBridge().listPrinters());
    const label = `${JSON.stringify(states)} ${network.name} ${JSON.stringify(seen.requests)}`;
    assert.equal(error.code, code, label);
    assert.equal(error.status, 0);
    assert.ok(error.message.length > 40, "says what to do");
    assert.equal(seen.requests.includes("no-cors GET http://localhost:19000/health"), probed, label);
  }
});

test("the bridge's own failures keep its error and message; a reply that is not JSON is one too", async () => {
  browser({
    states: { "loopback-network": "granted" },
    network: (url) => url.endsWith("/print")
      ? json(500, { error: "Failed to open printer", message: "Invalid printer name." })
      : new Response("<html>proxy error</html>", { status: 502 }),
  });
  const refused = await failure(new PrintBridge().print("Nope", new Uint8Array([0x1b, 0x40])));
  assert.deepEqual([refused.code, refused.status, refused.error, refused.detail],
                   ["bridge-failure", 500, "Failed to open printer", "Invalid printer name."]);
  assert.match(refused.message, /Failed to open printer: Invalid printer name\.$/);
  const garbled = await failure(new PrintBridge().health());
  assert.deepEqual([garbled.code, garbled.status, garbled.error], ["bridge-failure", 502, "Unreadable reply"]);
});

test("a bridge that does not answer runs into the time limit, except while the browser asks the user", async () => {
  const silent = (url, { signal }) => new Promise((resolve, reject) => {
    signal?.addEventListener("abort", () => reject(new DOMException("aborted", "AbortError")));
  });
  browser({ states: { "loopback-network": "granted" }, network: silent });
  const error = await failure(new PrintBridge({ timeoutMs: 50 }).health());
  assert.equal(error.code, "timeout");

  const seen = browser({ states: { "loopback-network": "prompt" }, network: async (url, options) => {
    assert.equal(options.signal, undefined, "no time limit on a request the user may be asked about");
    return json(200, { status: "ok", version: "1.0.0", os: "windows", timestamp: "2026-12-15T10:00:00Z" });
  } });
  assert.equal((await new PrintBridge({ timeoutMs: 50 }).requestAccess()).version, "1.0.0");
  assert.deepEqual(seen.requests, ["cors GET http://localhost:19000/health"]);
});

test("print sends the printer's name and every byte value in Base64", async () => {
  let sent;
  browser({ states: { "loopback-network": "granted" }, network: async (url, options) => {
    sent = { url, method: options.method, type: options.headers["Content-Type"], body: JSON.parse(options.body) };
    return json(200, { success: true, printer_name: "Bar", bytes_written: 256, message: "ok" });
  } });
  const bytes = Uint8Array.from({ length: 256 }, (_, i) => i);
  await new PrintBridge().print("Bar", bytes);
  assert.deepEqual([sent.url, sent.method, sent.type, sent.body.printer_name],
                   ["http://localhost:19000/print", "POST", "application/json", "Bar"]);
  assert.deepEqual(Buffer.from(sent.body.data_base64, "base64"), Buffer.from(bytes));
});
