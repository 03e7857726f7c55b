// The receipt preview: renderReceipt(bytes) reads a receipt printer's commands as the printer
// does and returns the receipt as SVG markup. Pure JavaScript: no DOM, no network; it runs in a
// browser and in Node.
//
//   import { renderReceipt } from "@tellumo/print-bridge-client/preview";
//   element.innerHTML = renderReceipt(bytes, { width: 576, onWarning: console.warn });
//
// The bytes are read by the printer language's command table (languages/), which writes to one
// paper model (paper.js); svg.js draws the paper.
import { readCommands } from "./parser.js";
import { Paper } from "./paper.js";
import { writeSvg } from "./svg.js";
import { languageNames, languages } from "./languages/index.js";
import { detectLanguage } from "./languages/detect.js";
import { epsonCodePages } from "./code-pages.js";

const fonts = { A: { width: 12, height: 24 }, B: { width: 9, height: 17 } };
const epsonPrinter = { language: "esc-pos", fonts, codePages: epsonCodePages };

/**
 * The receipt that `bytes` (a Uint8Array or an array of byte values) prints, as SVG markup; see
 * index.d.ts for the options.
 */
export function renderReceipt(bytes, options = {}) {
  const { onWarning = () => {} } = options;
  const data = bytes instanceof Uint8Array ? bytes : Uint8Array.from(bytes);
  const warn = (message, offset) => onWarning(message, offset);
  const printer = epsonPrinter;
  // Without a language, a receipt whose head is Star's is read as Star; any other as ESC/POS.
  const languageName = options.language ?? detectLanguage(data) ?? printer.language;
  const paper = new Paper(options.width ?? 576);

  const language = languages[languageName];
  if (!language) {
    warn(languageNames.includes(languageName)
      ? `${languageName}: the preview does not read this printer language yet; nothing is drawn`
      : `language "${languageName}": a printer language the preview does not know; nothing is drawn`, 0);
    return writeSvg(paper);
  }
  const state = language.begin(paper, printer, warn, options);
  readCommands(data, state.table, state, language.text);
  language.end(state);
  return writeSvg(paper);
}
