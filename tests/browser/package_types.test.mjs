// The client package as an application gets it: `npm install ./clients/js` into an empty project,
// its declarations compiled with `tsc --strict` for Node and for a browser bundle, and its modules
// loaded by Node from the installed package.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync, spawnSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";

const packageDir = resolve("../../clients/js");
const tsc = resolve("node_modules/typescript/bin/tsc");

// Code an application writes against the package; `mistakes` holds lines that must not compile.
const application = `
import { BridgeError, BridgeReceiptPrinter, ErrorCode, PrintBridge, escpos, type BridgeDevice } from "@tellumo/print-bridge-client";
import { renderReceipt } from "@tellumo/print-bridge-client/preview";

export async function printOnce(bytes: Uint8Array): Promise<string> {
  const printer = new BridgeReceiptPrinter({ printer: "Kitchen", timeoutMs: 5000 });
  const seen: string[] = [];
  printer.addEventListener("connected", (device: BridgeDevice) => seen.push(device.name, device.type));
  const device = await printer.connect();
  await printer.reconnect(device);
  await printer.reconnect(null);
  const names: string[] = (await printer.getPrinters()).map((p) => p.name);
  try {
    const reply = await printer.print([0x1b, 0x40, ...bytes]);
    return \`\${reply.bytes_written} on \${names.join()}\`;
  } catch (failure) {
    if (failure instanceof BridgeError && failure.code === ErrorCode.TIMEOUT) return failure.message;
    throw failure;
  } finally {
    await printer.disconnect();
  }
}

export const error = new BridgeError("bridge-failure", { status: 500, error: "Failed to open printer", message: "x" });
export const access: Promise<string> = new PrintBridge().accessState();
export const receipt = new Uint8Array([...escpos.initialize, ...escpos.text("Table 7"), ...escpos.feedAndCut]);
export const svg: string = renderReceipt(new Uint8Array([0x41, 0x0a]), { width: 384, onWarning: (m: string, at: number) => {} });
export const japanese: string = renderReceipt([0x41], { printerModel: "epson-tm-t88vi", language: "esc-pos", doubleByte: "shift_jis", turned: true });
`;
const mistakes = [
  `new BridgeReceiptPrinter().print("text");`,
  `new BridgeError("no-such-code");`,
  `new BridgeReceiptPrinter().addEventListener("printed", () => {});`,
  `renderReceipt([1], { width: "80mm" });`,
  `escpos.initialize.push(0x0a);`,
  `escpos.feedAndCut[0] = 0x00;`,
  `renderReceipt([1], { language: "zpl" });`,
  `renderReceipt([1], { doubleByte: "utf-8" });`,
];

const configurations = {
  node: { module: "nodenext", moduleResolution: "nodenext", target: "es2022", lib: ["es2022"], types: [] },
  browser: { module: "esnext", moduleResolution: "bundler", target: "es2022", lib: ["es2022", "dom"], types: [] },
};

function project() {
  const folder = mkdtempSync(join(tmpdir(), "bridge-client-app-"));
  writeFileSync(join(folder, "package.json"), JSON.stringify({ name: "app", private: true, type: "module" }));
  execFileSync("npm", ["install", "--no-audit", "--no-fund", "--offline", packageDir], { cwd: folder, stdio: "pipe" });
  return folder;
}

function compile(folder, environment, code) {
  writeFileSync(join(folder, "app.ts"), code);
  writeFileSync(join(folder, "tsconfig.json"), JSON.stringify({
    compilerOptions: { ...configurations[environment], strict: true, noEmit: true, skipLibCheck: false },
    files: ["app.ts"],
  }));
  return spawnSync(process.execPath, [tsc, "-p", folder], { encoding: "utf8" });
}

test("the installed package's types compile with tsc --strict, in Node and in a browser bundle", () => {
  const folder = project();
  try {
    for (const environment of Object.keys(configurations)) {
      const run = compile(folder, environment, application);
      assert.equal(run.status, 0, `${environment}: ${run.stdout}${run.stderr}`);
      // Each mistake on a line of its own: each line must have its error.
      const lines = application.split("\n").length;
      const wrong = compile(folder, environment, [application, ...mistakes].join("\n"));
      mistakes.forEach((mistake, i) => {
        assert.match(wrong.stdout, new RegExp(`app\\.ts\\(${lines + i + 1},\\d+\\): error TS`), `${environment} accepts: ${mistake}`);
      });
    }
    // Node loads the installed modules: the preview renders without a DOM.
    const svg = execFileSync(process.execPath, ["--input-type=module", "-e",
      `import { renderReceipt } from "@tellumo/print-bridge-client/preview";
       import { BridgeReceiptPrinter } from "@tellumo/print-bridge-client";
       console.log(typeof BridgeReceiptPrinter, renderReceipt([0x48, 0x69, 0x0a]));`], { cwd: folder, encoding: "utf8" });
    assert.match(svg, /^function <svg[^]*>Hi<\/text>/);
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
});
