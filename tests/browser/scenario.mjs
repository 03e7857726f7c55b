// Opens the example page in Debian's chromium from an allowed origin (http://localhost:5173) and
// from one the bridge refuses (http://localhost:5174), uses it as a person would, and prints what
// the page saw as JSON. The Python test around it runs the bridge and the CUPS queues.
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { chromium } from "playwright-core";
import { bytesToBase64 } from "../../clients/js/index.js";
import { testReceipt } from "../../examples/web/receipt.js";
import { serveRepository } from "./serve.mjs";
import { watchBridgeTraffic } from "./bridge_traffic.mjs";

async function openFrom(context, origin) {
  const page = await context.newPage();
  const traffic = await watchBridgeTraffic(context, page);
  await page.goto(`${origin}/examples/web/index.html`);
  return { page, traffic };
}

// The network layer reports a refused reply to DevTools a moment after fetch has rejected: wait
// for it (a few seconds at most) before reading the list.
async function settled(traffic, expected) {
  for (let waited = 0; waited < 5000 && !traffic.lines().some(expected); waited += 50) {
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  return traffic.lines();
}

const servers = [await serveRepository({ port: 5173 }), await serveRepository({ port: 5174 })];
const profile = await mkdtemp(join(tmpdir(), "bridge-chromium-"));
const context = await chromium.launchPersistentContext(profile, {
  executablePath: "/usr/bin/chromium",
  headless: true,
  args: ["--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-background-networking",
         "--disable-component-update", "--disable-sync", "--disable-quic"],
});

const result = { expectedReceipt: bytesToBase64(testReceipt()) };
try {
  // The web application's own origin: reads health and printers, prints a test receipt.
  const allowed = await openFrom(context, "http://localhost:5173");
  await allowed.page.waitForSelector("#print:not([disabled])", { timeout: 30000 });
  await allowed.page.selectOption("#printer", "Kitchen");
  await allowed.page.click("#print");
  await allowed.page.waitForFunction(() => !document.body.dataset.busy, null, { timeout: 30000 });
  result.allowed = {
    state: await allowed.page.evaluate(() => document.body.dataset.state),
    message: await allowed.page.textContent("#message"),
    printers: await allowed.page.$$eval("#printer option", (options) => options.map((o) => o.value)),
    status: await allowed.page.textContent("#status"),
    statuses: allowed.traffic.lines(),
  };

  // Any other origin: every fetch fails in the browser, and a simple POST that needs no
  // preflight is turned away by the bridge.
  const refused = await openFrom(context, "http://localhost:5174");
  await refused.page.waitForFunction(() => !document.body.dataset.busy && document.body.dataset.state !== "checking",
                                     null, { timeout: 30000 });
  result.refused = {
    state: await refused.page.evaluate(() => document.body.dataset.state),
    message: await refused.page.textContent("#message"),
    fetches: await refused.page.evaluate(async () => {
      const attempt = async (path, options) => {
        try {
          const response = await fetch("http://localhost:19000" + path, options);
          return `read ${response.status}`;
        } catch (failure) {
          return `${failure.name}: ${failure.message}`;
        }
      };
      const job = JSON.stringify({ printer_name: "Kitchen", data_base64: "SGVsbG8K" });
      return {
        health: await attempt("/health"),
        printers: await attempt("/printers"),
        jsonPrint: await attempt("/print", { method: "POST", headers: { "Content-Type": "application/json" }, body: job }),
        simplePrint: await attempt("/print", { method: "POST", headers: { "Content-Type": "text/plain" }, body: job }),
      };
    }),
    statuses: await settled(refused.traffic, (line) => /^POST \/print \d/.test(line)),
  };
} finally {
  await context.close();
  for (const server of servers) server.close();
  await rm(profile, { recursive: true, force: true });
}
console.log(JSON.stringify(result));
