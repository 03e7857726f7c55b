// The characters of the single-byte code pages, by the names of @point-of-sale/codepage-encoder
// (bundled in libraries.js). Which page a printer's ESC t n selects is in printer-models.js.
import { CodepageEncoder } from "./libraries.js";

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
