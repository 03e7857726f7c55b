// A small client for the Tellumo Print Bridge, for web applications served from an allowed
// origin. Copy this file into your application.
//
//   import { PrintBridge, escpos } from "./print-bridge.js";
//   const bridge = new PrintBridge();
//   const { printers } = await bridge.listPrinters();
//   await bridge.print(printers[0], escpos.testReceipt("Table 7"));

/** A failure the bridge reported: `error` names its kind, `message` gives the detail. */
export class PrintBridgeError extends Error {
  constructor(status, error, message) {
    super(`${error}: ${message}`);
    this.name = "PrintBridgeError";
    this.status = status;
    this.error = error;
    this.detail = message;
  }
}

/** Base64 of raw bytes, without going through text (receipts hold any byte value). */
export function bytesToBase64(bytes) {
  let binary = "";
  const chunk = 0x8000;
  for (let i = 0; i < bytes.length; i += chunk) {
    binary += String.fromCharCode.apply(null, bytes.subarray(i, i + chunk));
  }
  return btoa(binary);
}

export class PrintBridge {
  constructor(baseUrl = "http://localhost:19000") {
    this.baseUrl = baseUrl;
  }

  /** { status, version, os, timestamp } */
  health() {
    return this.#call("GET", "/health");
  }

  /** { printers: [names], count } */
  listPrinters() {
    return this.#call("GET", "/printers");
  }

  /** Prints the bytes (a Uint8Array of ESC/POS commands) as one raw job. */
  print(printerName, bytes) {
    return this.#call("POST", "/print", { printer_name: printerName, data_base64: bytesToBase64(bytes) });
  }

  async #call(method, path, body) {
    const options = { method };
    if (body !== undefined) {
      options.headers = { "Content-Type": "application/json" };
      options.body = JSON.stringify(body);
    }
    // fetch itself rejects when the bridge is not running or refuses this page's origin.
    const response = await fetch(this.baseUrl + path, options);
    const reply = await response.json();
    if (!response.ok) throw new PrintBridgeError(response.status, reply.error, reply.message);
    return reply;
  }
}

/** A few ESC/POS commands, enough for a test receipt. */
export const escpos = {
  initialize: [0x1b, 0x40],
  alignCenter: [0x1b, 0x61, 0x01],
  alignLeft: [0x1b, 0x61, 0x00],
  boldOn: [0x1b, 0x45, 0x01],
  boldOff: [0x1b, 0x45, 0x00],
  feedAndCut: [0x1b, 0x64, 0x03, 0x1d, 0x56, 0x00],

  /** Text as bytes; receipts printers take single-byte code pages, so keep to ASCII here. */
  text(line) {
    return [...new TextEncoder().encode(line + "\n")];
  },

  testReceipt(title) {
    return new Uint8Array([
      ...escpos.initialize,
      ...escpos.alignCenter, ...escpos.boldOn, ...escpos.text(title), ...escpos.boldOff,
      ...escpos.alignLeft,
      ...escpos.text("1 x Coffee          2.50"),
      ...escpos.text("1 x Cake            3.20"),
      ...escpos.text("------------------------"),
      ...escpos.text("Total               5.70"),
      ...escpos.feedAndCut,
    ]);
  },
};
