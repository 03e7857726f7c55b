// The characters of the single-byte code pages, by the names of @point-of-sale/codepage-encoder
// (bundled in libraries.js), and the pages that ESC t selects by their number on Epson's
// printers (the numbering that the encoder and receiptline both use).
import { CodepageEncoder } from "./libraries.js";

export const epsonCodePages = {
  0: "cp437", 1: "epson/katakana", 2: "cp850", 3: "cp860", 4: "cp863", 5: "cp865", 11: "cp851", 12: "cp853", 13: "cp857",
  14: "cp737", 15: "iso8859-7", 16: "windows1252", 17: "cp866", 18: "cp852", 19: "cp858",
  32: "cp720", 33: "cp775", 34: "cp855", 35: "cp861", 36: "cp862", 37: "cp864", 38: "cp869",
  39: "iso8859-2", 40: "iso8859-15", 41: "cp1098", 42: "cp774", 43: "cp772", 44: "cp1125",
  45: "windows1250", 46: "windows1251", 47: "windows1253", 48: "windows1254", 49: "windows1255",
  50: "windows1256", 51: "windows1257", 52: "windows1258", 53: "rk1048",
};

/** True for a code page whose characters the preview knows. */
export function knowsCodePage(name) {
  return CodepageEncoder.supports(name);
}

/** The 256 characters of the code page, by byte value; U+FFFD where it has none. */
export function codePageCharacters(name) {
  const codepoints = CodepageEncoder.getEncoding(name).codepoints;
  return Array.from({ length: 256 }, (_, byte) => {
    const codepoint = codepoints[byte];
    return codepoint === undefined || codepoint === null ? "\ufffd" : String.fromCodePoint(codepoint);
  });
}
