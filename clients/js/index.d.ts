// Declarations of @tellumo/print-bridge-client (index.js).

/** The stable codes of BridgeError. */
export declare const ErrorCode: {
  /** Nothing answers on the bridge's port: start the bridge. */
  readonly NOT_RUNNING: "not-running";
  /** The browser does not let this site reach apps on this device (Local Network Access). */
  readonly BLOCKED_BY_BROWSER: "blocked-by-browser";
  /** The bridge answers, but not to pages of this site's origin. */
  readonly ORIGIN_REFUSED: "origin-refused";
  /** The request failed and this browser cannot say whether it blocked it. */
  readonly UNREACHABLE: "unreachable";
  /** The bridge answered with an error of its own. */
  readonly BRIDGE_FAILURE: "bridge-failure";
  /** No answer within the time allowed. */
  readonly TIMEOUT: "timeout";
};
export type BridgeErrorCode = (typeof ErrorCode)[keyof typeof ErrorCode];

/**
 * The browser's decision on letting this page reach the bridge: "not-needed" when the page is
 * itself served from this device, "unknown" when the browser knows no such permission.
 */
export type AccessState = "granted" | "prompt" | "denied" | "not-needed" | "unknown";

/** A failure of a call to the bridge. `message` says in plain words what to do. */
export declare class BridgeError extends Error {
  readonly name: "BridgeError";
  readonly code: BridgeErrorCode;
  /** The HTTP status of the bridge's reply; 0 when there was none. */
  readonly status: number;
  /** The bridge's `error` field, e.g. "Failed to open printer" (bridge-failure only, else ""). */
  readonly error: string;
  /** The bridge's `message` field, the detail (bridge-failure only, else ""). */
  readonly detail: string;
  /** The permission state when the call failed. */
  readonly permission: AccessState;
}

export interface Health {
  status: "ok";
  version: string;
  os: string;
  /** The bridge's local time, RFC 3339 with the zone's offset. */
  timestamp: string;
}

export interface PrinterList {
  printers: string[];
  count: number;
}

export interface PrintReply {
  success: true;
  printer_name: string;
  bytes_written: number;
  message: string;
}

export interface PrintBridgeOptions {
  /** Default "http://localhost:19000". */
  baseUrl?: string;
  /** Time allowed for each call once access is settled, in milliseconds; default 10000. */
  timeoutMs?: number;
}

export declare class PrintBridge {
  constructor(options?: PrintBridgeOptions);
  readonly baseUrl: string;
  readonly timeoutMs: number;
  /** Reads the permission state without asking the user. */
  accessState(): Promise<AccessState>;
  /** A harmless health check: makes the browser ask the user now, if it has not asked yet. */
  requestAccess(): Promise<Health>;
  health(): Promise<Health>;
  listPrinters(): Promise<PrinterList>;
  /** Prints the bytes as one raw job on the named printer. */
  print(printerName: string, bytes: Uint8Array): Promise<PrintReply>;
}

/** Base64 of raw bytes. */
export declare function bytesToBase64(bytes: Uint8Array): string;

/** A few ESC/POS commands, enough for a test receipt. */
export declare const escpos: {
  readonly initialize: number[];
  readonly alignCenter: number[];
  readonly alignLeft: number[];
  readonly boldOn: number[];
  readonly boldOff: number[];
  readonly feedAndCut: number[];
  /** The line and a line feed as bytes; keep to ASCII. */
  text(line: string): number[];
  testReceipt(title: string): Uint8Array;
};
