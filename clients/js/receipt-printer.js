// A receipt printer object in the shape of the web's WebUSB, WebSerial and network receipt
// printer drivers (connect, reconnect, print, disconnect and the events "connected" and
// "disconnected"), printing through the bridge. An application written against one of those
// swaps its printer object for this one and keeps its printing code.
import { BridgeError, ErrorCode, PrintBridge, receiptBytes } from "./index.js";

export class BridgeReceiptPrinter {
  #bridge;
  #printer;
  #device = null;
  #listeners = { connected: new Set(), disconnected: new Set() };

  /** @param {{printer?: string, baseUrl?: string, timeoutMs?: number}} [options] */
  constructor({ printer, baseUrl, timeoutMs } = {}) {
    this.#bridge = new PrintBridge({ baseUrl, timeoutMs });
    this.#printer = printer;
  }

  /** The connected printer's device object, or null. */
  get device() {
    return this.#device;
  }

  /** Reaches the bridge, asking the browser's permission if needed: call it from a user's click. */
  async connect() {
    const health = await this.#bridge.requestAccess();
    return this.#open(this.#printer, health);
  }

  /** Connects again to a printer connected before (a device object kept by the app), without asking. */
  async reconnect(device) {
    const permission = await this.#bridge.accessState();
    if (permission === "prompt" || permission === "denied") {
      throw new BridgeError(ErrorCode.BLOCKED_BY_BROWSER, { permission });
    }
    return this.#open(device?.name ?? this.#printer, await this.#bridge.health());
  }

  /** The bridge's printers: [{ name }, ...]. */
  async getPrinters() {
    const { printers } = await this.#bridge.listPrinters();
    return printers.map((name) => ({ name }));
  }

  /** Prints the bytes (a Uint8Array or an array of byte values) on the connected printer. */
  async print(bytes) {
    const data = receiptBytes(bytes);
    if (!this.#device) throw new Error("No printer is connected: call connect() first");
    return this.#bridge.print(this.#device.name, data);
  }

  async disconnect() {
    const device = this.#device;
    this.#device = null;
    if (device) this.#emit("disconnected", device);
  }

  addEventListener(type, listener) {
    this.#listeners[type]?.add(listener);
  }

  removeEventListener(type, listener) {
    this.#listeners[type]?.delete(listener);
  }

  async #open(name, health) {
    const printers = await this.getPrinters();
    const chosen = name === undefined ? printers[0] : printers.find((p) => p.name === name);
    if (!chosen) {
      throw new BridgeError(ErrorCode.BRIDGE_FAILURE, {
        error: name === undefined ? "No printers" : "No such printer",
        message: name === undefined ? "the bridge lists no printers" : `"${name}" is not among the bridge's printers`,
      });
    }
    this.#device = { type: "bridge", name: chosen.name, baseUrl: this.#bridge.baseUrl, bridgeVersion: health.version };
    this.#emit("connected", this.#device);
    return this.#device;
  }

  #emit(type, device) {
    for (const listener of this.#listeners[type]) listener(device);
  }
}
