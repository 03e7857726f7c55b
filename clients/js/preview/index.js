// The receipt preview: renderReceipt(bytes) reads ESC/POS as a receipt printer does and returns
// the receipt as SVG markup. Pure JavaScript: no DOM, no network; it runs in a browser and in Node.
//
//   import { renderReceipt } from "@tellumo/print-bridge-client/preview";
//   element.innerHTML = renderReceipt(bytes, { width: 576, onWarning: console.warn });
//
// Text is SVG <text> on the printer's character cells, barcodes and QR codes are drawn module by
// module, images dot by dot; a cut and a drawer pulse are drawn marks, not text.
import { barcode, qrModules } from "./symbols.js";
import { characterOf, codePageName } from "./code-pages.js";
import { Paper, defaultLineSpacing, dotsItem, textItem } from "./paper.js";
import { barcodeBlock } from "./barcode-block.js";
import { cellsPath } from "./svg.js";

const ESC = 0x1b, GS = 0x1d, FS = 0x1c, DLE = 0x10;

// Commands that change nothing on the paper, by their bytes after the prefix and their length
// in all: they are skipped without a word.
const silent = {
  [ESC]: { 0x3d: 3, 0x63: 4, 0x52: 3, 0x55: 3, 0x75: 3, 0x76: 2, 0x3f: 3, 0x25: 3, 0x53: 2 },
  [GS]: { 0x61: 3, 0x62: 3, 0x72: 3, 0x49: 3, 0x50: 4, 0x45: 3, 0x54: 3, 0x5e: 5, 0x3a: 2 },
  [FS]: { 0x2e: 2, 0x21: 3, 0x43: 3, 0x53: 4, 0x57: 3, 0x2d: 3 },
  [DLE]: { 0x04: 3, 0x05: 3, 0x14: 5 },
};
// Commands that the preview reads but does not show, with their length and what they do.
const unshown = {
  [ESC]: { 0x56: [3, "90° rotation"], 0x4c: [2, "page mode"], 0x57: [10, "the page mode's area"],
    0x54: [3, "the page mode's direction"], 0x65: [3, "reverse feed"], 0x72: [3, "second colour"] },
  [GS]: { 0x24: [4, "the page mode's position"], 0x5c: [4, "the page mode's position"],
    0x2f: [3, "a downloaded bit image"] },
  [FS]: { 0x26: [2, "two-byte characters (Kanji mode)"], 0x70: [4, "a stored logo (NV bit image)"] },
};
const prefixName = { [ESC]: "ESC", [GS]: "GS", [FS]: "FS", [DLE]: "DLE" };

function initialStyle(width) {
  return {
    font: "A", bold: false, underline: 0, inverted: false, widthScale: 1, heightScale: 1, charSpacing: 0,
    align: 0, lineSpacing: defaultLineSpacing, leftMargin: 0, areaWidth: width, codePage: "cp437",
    barcodeHeight: 162, barcodeModule: 3, readablePosition: 0, readableFont: "A",
    qr: { module: 3, level: "L", data: null }, graphics: null,
  };
}

/**
 * The receipt that `bytes` (a Uint8Array or an array of byte values) prints, as SVG markup.
 * options.width: the paper's printable width in dots (576 for 80 mm paper, the default; 384 for
 * 58 mm). options.onWarning(message, offset): told of every command the preview skips.
 */
export function renderReceipt(bytes, { width = 576, onWarning = () => {} } = {}) {
  const data = bytes instanceof Uint8Array ? bytes : Uint8Array.from(bytes);
  const paper = new Paper(width);
  let style = initialStyle(width);
  let at = 0;
  const warn = (message, offset = at) => onWarning(message, offset);
  const arg = (i) => data[at + i] ?? 0;
  const word = (i) => arg(i) | (arg(i + 1) << 8);
  const need = (count) => {
    if (at + count > data.length) throw new RangeError("the receipt ends inside a command");
  };

  // Each handler reads the command at `at` and returns its length in bytes.
  const esc = {
    0x40: () => { style = initialStyle(width); return 2; },                     // ESC @ initialise
    0x21: () => {                                                               // ESC ! print mode
      const n = arg(2);
      Object.assign(style, { font: n & 1 ? "B" : "A", bold: !!(n & 8), heightScale: n & 16 ? 2 : 1,
                             widthScale: n & 32 ? 2 : 1, underline: n & 128 ? 1 : 0 });
      return 3;
    },
    0x45: () => { style.bold = !!(arg(2) & 1); return 3; },                     // ESC E bold
    0x47: () => { style.bold = !!(arg(2) & 1); return 3; },                     // ESC G double-strike
    0x2d: () => { style.underline = [0, 1, 2][arg(2) % 48] ?? 0; return 3; },   // ESC - underline
    0x4d: () => { style.font = arg(2) % 48 === 1 ? "B" : "A"; return 3; },      // ESC M font
    0x61: () => { style.align = Math.min(2, arg(2) % 48); return 3; },          // ESC a alignment
    0x20: () => { style.charSpacing = arg(2); return 3; },                      // ESC SP right spacing
    0x32: () => { style.lineSpacing = defaultLineSpacing; return 2; },          // ESC 2
    0x33: () => { style.lineSpacing = arg(2); return 3; },                      // ESC 3 n
    0x4a: () => { paper.printLine(style, arg(2)); return 3; },                  // ESC J print, feed n dots
    0x64: () => { paper.printLine(style); paper.feed(style.lineSpacing * Math.max(0, arg(2) - 1)); return 3; }, // ESC d
    0x24: () => { paper.moveTo(word(2), style); return 4; },                     // ESC $ absolute position
    0x5c: () => { paper.moveTo(paper.x + ((word(2) << 16) >> 16), style); return 4; }, // ESC \ relative
    0x74: () => {                                                               // ESC t code page
      const name = codePageName(arg(2));
      if (name) style.codePage = name;
      else warn(`ESC t ${arg(2)}: a code page the preview does not know; it keeps ${style.codePage}`);
      return 3;
    },
    0x70: () => { paper.openDrawer(); return 5; },                              // ESC p drawer pulse
    0x69: () => { paper.cut(false, style); return 2; },                         // ESC i cut
    0x6d: () => { paper.cut(true, style); return 2; },                          // ESC m partial cut
    0x2a: () => columnImage(),                                                  // ESC * column image
    0x7b: () => {                                                               // ESC { upside-down
      if (arg(2) & 1) warn("ESC {: upside-down printing is not shown");
      return 3;
    },
    0x44: () => { let n = 2; while (at + n < data.length && data[at + n] !== 0) n++; return n + 1; }, // ESC D tabs
  };

  const gs = {
    0x21: () => {                                                               // GS ! character size
      style.widthScale = ((arg(2) >> 4) & 7) + 1;
      style.heightScale = (arg(2) & 7) + 1;
      return 3;
    },
    0x42: () => { style.inverted = !!(arg(2) & 1); return 3; },                 // GS B reverse
    0x4c: () => { style.leftMargin = Math.min(word(2), width); return 4; },     // GS L left margin
    0x57: () => { style.areaWidth = Math.min(word(2), width - style.leftMargin); return 4; }, // GS W area width
    0x56: () => {                                                               // GS V cut
      const m = arg(2);
      if (m === 65 || m === 66 || m >= 97) paper.printLine(style), paper.feed(arg(3));
      paper.cut([1, 49, 66, 98, 104].includes(m), style);
      return m === 0 || m === 1 || m === 48 || m === 49 ? 3 : 4;
    },
    0x68: () => { style.barcodeHeight = arg(2) || 162; return 3; },             // GS h
    0x77: () => { style.barcodeModule = arg(2); return 3; },                    // GS w
    0x48: () => { style.readablePosition = arg(2) % 48; return 3; },            // GS H
    0x66: () => { style.readableFont = arg(2) % 48 === 1 ? "B" : "A"; return 3; }, // GS f
    0x6b: () => printBarcode(),                                                 // GS k
    0x76: () => rasterImage(),                                                  // GS v 0
    0x28: () => {                                                               // GS ( x pL pH ...
      const length = 5 + word(3);
      need(length);
      const body = data.subarray(at + 5, at + length);
      if (arg(2) === 0x6b) qrFunction(body);
      else if (arg(2) === 0x4c) graphicsFunction(body);
      else warn(`GS ( ${String.fromCharCode(arg(2))}: a function the preview does not show`);
      return length;
    },
    0x2a: () => {                                                               // GS * x y: defines a bit image
      const length = 4 + arg(2) * arg(3) * 8;
      need(length);
      warn("GS *: a downloaded bit image is not shown");
      return length;
    },
    0x38: () => {                                                               // GS 8 L p1..p4 ...
      const length = 7 + (word(3) | (word(5) << 16));
      need(length);
      if (arg(2) === 0x4c) graphicsFunction(data.subarray(at + 7, at + length));
      else warn(`GS 8 ${String.fromCharCode(arg(2))}: a function the preview does not show`);
      return length;
    },
  };

  const fs = {
    0x28: () => { const length = 5 + word(3); need(length); return length; },   // FS ( x pL pH ...
  };

  function columnImage() {
    const m = arg(2);
    const columns = word(3);
    const tall = m >= 32 ? 24 : 8;
    const length = 5 + columns * (tall / 8);
    need(length);
    const rows = Array.from({ length: tall }, (_, r) => Array.from({ length: columns }, (_, c) =>
      !!(data[at + 5 + c * (tall / 8) + (r >> 3)] & (0x80 >> (r & 7)))));
    // 8-dot images are a third as dense vertically; single density is half as dense across.
    paper.place(dotsItem(rows, m === 0 || m === 32 ? 2 : 1, tall === 8 ? 3 : 1), style);
    return length;
  }

  function rasterImage() {
    const m = arg(3) % 48;
    const bytesPerRow = word(4);
    const height = word(6);
    const length = 8 + bytesPerRow * height;
    need(length);
    const rows = bitRows(data.subarray(at + 8, at + length), bytesPerRow * 8, height);
    const item = dotsItem(rows, m & 1 ? 2 : 1, m & 2 ? 2 : 1);
    paper.printBlock(item.width, item.height, item.draw, style);
    return length;
  }

  // GS ( L / GS 8 L: m fn ...; function 112 stores a raster image, 50 prints it.
  function graphicsFunction(body) {
    const fn = body[1];
    if (fn === 0x70 && body[2] === 0x30) {
      const scaleX = body[3], scaleY = body[4], w = body[6] | (body[7] << 8), h = body[8] | (body[9] << 8);
      style.graphics = { rows: bitRows(body.subarray(10), w, h), scaleX, scaleY };
    } else if (fn === 0x32 || fn === 0x02) {
      if (!style.graphics) return warn("GS ( L: prints a stored image, but none was stored");
      const { rows, scaleX, scaleY } = style.graphics;
      const item = dotsItem(rows, scaleX, scaleY);
      paper.printBlock(item.width, item.height, item.draw, style);
    } else {
      warn(`GS ( L function ${fn}: the preview does not show it`);
    }
  }

  // GS ( k cn fn ...: QR code (cn 49) functions 65 model, 67 module size, 69 error correction,
  // 80 store the data, 81 print it.
  function qrFunction(body) {
    const [cn, fn] = body;
    if (cn !== 0x31) return warn(`GS ( k symbol ${cn}: only QR codes (49) are shown`);
    if (fn === 67) style.qr.module = body[2];
    else if (fn === 69) style.qr.level = "LMQH"[body[2] - 48] ?? "L";
    else if (fn === 80) style.qr.data = body.subarray(3);
    else if (fn === 81) {
      if (!style.qr.data) return warn("GS ( k: prints a QR code, but no data was stored");
      let modules;
      try {
        modules = qrModules(style.qr.data, style.qr.level);
      } catch (failure) {
        return warn(`GS ( k: the QR code is not printed, as on a printer: ${failure.message ?? failure}`);
      }
      const size = modules.length * style.qr.module;
      paper.printBlock(size, size, (left, top) => cellsPath(modules, left, top, style.qr.module), style);
    }
  }

  function printBarcode() {
    const m = arg(2);
    let length, payload;
    if (m <= 6) {
      let end = at + 3;
      while (end < data.length && data[end] !== 0) end++;
      payload = data.subarray(at + 3, end);
      length = end - at + 1;
    } else {
      length = 4 + arg(3);
      need(length);
      payload = data.subarray(at + 4, at + length);
    }
    let symbol;
    try {
      symbol = barcode(m, payload);
    } catch (failure) {
      warn(`GS k ${m}: not printed, as on a printer: ${failure.message}`);
      return length;
    }
    const block = barcodeBlock(symbol, style);
    paper.printBlock(block.width, block.height, block.draw, style);
    return length;
  }

  function character(byte) {
    paper.place(textItem(characterOf(style.codePage, byte), style), style);
  }

  function command(prefix) {
    const second = arg(1);
    const handler = { [ESC]: esc, [GS]: gs, [FS]: fs }[prefix]?.[second];
    if (handler) return handler();
    if (silent[prefix]?.[second]) return silent[prefix][second];
    const [length, what] = unshown[prefix]?.[second] ?? [];
    if (length) {
      warn(`${prefixName[prefix]} ${String.fromCharCode(second)}: ${what} is not shown`);
      return length;
    }
    warn(`${prefixName[prefix]} 0x${second.toString(16).padStart(2, "0")}: an unknown command, skipped with its first byte`);
    return 2;
  }

  while (at < data.length) {
    const byte = data[at];
    try {
      if (byte === ESC || byte === GS || byte === FS || byte === DLE) {
        at += command(byte);
      } else {
        if (byte === 0x0a || byte === 0x0c) paper.printLine(style);
        else if (byte === 0x09) paper.moveTo(Math.floor(paper.x / 96 + 1) * 96, style);
        else if (byte >= 0x20) character(byte);
        at += 1;
      }
    } catch (failure) {
      if (!(failure instanceof RangeError)) throw failure;
      warn(`${failure.message}; the rest is not shown`);
      break;
    }
  }
  if (paper.line.length > 0) paper.printLine(style);  // a printer prints what it holds when the job ends
  return paper.toSvg();
}

// Rows of booleans from bit-packed rows (most significant bit first), `width` dots wide.
function bitRows(bits, width, height) {
  const bytesPerRow = Math.ceil(width / 8);
  return Array.from({ length: height }, (_, r) => Array.from({ length: width }, (_, c) =>
    !!(bits[r * bytesPerRow + (c >> 3)] & (0x80 >> (c & 7)))));
}
