// The code pages that ESC t selects, by their number on Epson's printers (the numbering that
// @point-of-sale/receipt-printer-encoder and receiptline both use), and each page's characters.
import { CodepageEncoder } from "./libraries.js";

const byNumber = {
  0: "cp437", 1: "epson/katakana", 2: "cp850", 3: "cp860", 4: "cp863", 5: "cp865", 11: "cp851", 12: "cp853", 13: "cp857",
  14: "cp737", 15: "iso8859-7", 16: "windows1252", 17: "cp866", 18: "cp852", 19: "cp858",
  32: "cp720", 33: "cp775", 34: "cp855", 35: "cp861", 36: "cp862", 37: "cp864", 38: "cp869",
  39: "iso8859-2", 40: "iso8859-15", 41: "cp1098", 42: "cp774", 43: "cp772", 44: "cp1125",
  45: "windows1250", 46: "windows1251", 47: "windows1253", 48: "windows1254", 49: "windows1255",
  50: "windows1256", 51: "windows1257", 52: "windows1258", 53: "rk1048",
};

const tables = new Map();

/** The code page's name for ESC t n, or undefined for a page the preview does not know. */
export function codePageName(number) {
  const name = byNumber[number];
  return name && CodepageEncoder.supports(name) ? name : undefined;
}

/** The character that byte `byte` (0x20 to 0xFF) prints in the code page. */
export function characterOf(name, byte) {
  let table = tables.get(name);
  if (!table) {
    table = CodepageEncoder.getEncoding(name).codepoints;
    tables.set(name, table);
  }
  const codepoint = table[byte];
  return codepoint === undefined || codepoint === null ? "\ufffd" : String.fromCodePoint(codepoint);
}
