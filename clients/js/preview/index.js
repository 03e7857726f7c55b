// The receipt preview: renderReceipt(bytes) reads a receipt printer's commands as the printer
// does and returns the receipt as SVG markup. Pure JavaScript: no DOM, no network; it runs in a
// browser and in Node.
//
//   import { renderReceipt } from "@tellumo/print-bridge-client/preview";
//   element.innerHTML = renderReceipt(bytes, { width: 576, onWarning: console.warn });
//
// The bytes are read by the printer language's command table (languages/), which writes to one
// paper model (paper.js); svg.js draws what the paper prints.
import { readCommands } from "./parser.js";
import { Paper } from "./paper.js";
import { SvgWriter } from "./svg.js";
import { languages } from "./languages/index.js";
import { detectLanguage } from "./languages/detect.js";
import { printerFor } from "./printer-models.js";
import { doubleByteSets } from "./characters.js";

/**
 * The receipt that `bytes` (a Uint8Array or an array of byte values) prints, as SVG markup; see
 * index.d.ts for the options.
 */
export function renderReceipt(bytes, options = {}) {
  const { onWarning = () => {}, printerModel, doubleByte, turned = false } = options;
  const data = bytes instanceof Uint8Array ? bytes : Uint8Array.from(bytes);
  const warn = (message, offset) => onWarning(message, offset);
  const model = printerFor(printerModel);
  if (model.unknown) warn(`printerModel "${printerModel}": a printer the preview does not know; read as an Epson`, 0);
  // Without a language or a known model, a receipt whose head is Star's is read as Star; any other as ESC/POS.
  const languageName = options.language ?? (model.unknown || printerModel === undefined ? detectLanguage(data) : null) ?? model.language;
  // A language other than the model's is read on that language's standard printer.
  const printer = languageName === model.language ? model : printerFor(undefined, languageName);
  const writer = new SvgWriter(options.width ?? printer.width ?? 576);
  const paper = new Paper(writer.width, (band) => writer.band(band));

  const language = languages[languageName];
  if (!language) {
    warn(`language "${languageName}": a printer language the preview does not know; nothing is drawn`, 0);
    return writer.svg(paper.y);
  }
  const knownDoubleByte = doubleByteSets.includes(doubleByte) ? doubleByte : undefined;
  if (doubleByte !== undefined && !knownDoubleByte) {
    warn(`doubleByte "${doubleByte}": not one of ${doubleByteSets.join(", ")}; the bytes decide`, 0);
  }
  const state = language.begin(paper, printer, warn, { doubleByte: knownDoubleByte });
  readCommands(data, state.table, state, language.text);
  language.end(state);
  return writer.svg(paper.y, { turned });
}
