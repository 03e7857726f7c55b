// A barcode as the printer lays it out: bars of the module width and height that the receipt set,
// centred under or over its human-readable text (GS H), which is printed in font A or B (GS f).
import { textItem } from "./paper.js";
import { cellsPath, escapeXml } from "./svg.js";

/** { width, height, draw(left, top) } of the symbol ({ modules, readable }) in the style. */
export function barcodeBlock(symbol, style) {
  const module = style.barcodeModule;
  const barsWidth = symbol.modules.length * module;
  const readable = { ...style, font: style.readableFont, widthScale: 1, heightScale: 1, bold: false,
                     underline: 0, inverted: false, charSpacing: 0 };
  const text = textItem(symbol.readable, readable);
  const above = style.readablePosition === 1 || style.readablePosition === 3;
  const below = style.readablePosition === 2 || style.readablePosition === 3;
  const blockWidth = Math.max(barsWidth, above || below ? text.width : 0);
  const height = style.barcodeHeight + (above ? text.height : 0) + (below ? text.height : 0);
  return { width: blockWidth, height, draw: (left, top) => {
    const barsLeft = left + Math.floor((blockWidth - barsWidth) / 2);
    const textLeft = left + Math.floor((blockWidth - text.width) / 2);
    const barsTop = top + (above ? text.height : 0);
    const row = [...symbol.modules].map((bit) => bit === "1");
    let out = cellsPath([row], barsLeft, barsTop, module, style.barcodeHeight);
    if (above) out += drawReadable(text, textLeft, top);
    if (below) out += drawReadable(text, textLeft, barsTop + style.barcodeHeight);
    return out;
  } };
}

function drawReadable(item, left, top) {
  const size = Math.round(item.cell.height * 0.8);
  return `<text x="${left}" y="${top + size}" font-size="${size}" ` +
    `textLength="${item.width}" lengthAdjust="spacingAndGlyphs" xml:space="preserve">${escapeXml(item.text)}</text>`;
}
