// Barcodes and QR codes as the printer lays them out, for a paper's block: a barcode's bars of the
// module width and height that the receipt set, centred under or over its human-readable text in
// the readable text's font; a QR code's modules as squares of the module size.
import { moduleDots } from "./dots.js";

/**
 * { width, height, elements } of the symbol ({ modules, readable, twoWidths }) for a paper's block.
 * settings: { module, narrowWide, height, readableAbove, readableBelow, readableFont: { width, height } };
 * narrowWide: [narrow, wide] bars in dots for a symbol of two widths, where the printer sets them.
 */
export function barcodeBlock(symbol, settings) {
  const { height: barsHeight, readableAbove: above, readableBelow: below, readableFont: font } = settings;
  const { modules, module } = bars(symbol, settings);
  const barsWidth = modules.length * module;
  const textWidth = [...symbol.readable].length * font.width;
  const blockWidth = Math.max(barsWidth, above || below ? textWidth : 0);
  const barsTop = above ? font.height : 0;
  const elements = [{ kind: "dots", x: Math.floor((blockWidth - barsWidth) / 2), y: barsTop,
                      dots: moduleDots(modules), scaleX: module, scaleY: barsHeight, code: true }];
  const caption = (y) => ({ kind: "caption", x: Math.floor((blockWidth - textWidth) / 2), y, text: symbol.readable,
                            width: textWidth, size: Math.round(font.height * 0.8) });
  if (above) elements.push(caption(0));
  if (below) elements.push(caption(barsTop + barsHeight));
  return { width: blockWidth, height: barsHeight + (above ? font.height : 0) + (below ? font.height : 0), elements };
}

// The bars as modules of `module` dots: a symbol of two widths with the printer's narrow and wide
// bars is drawn in modules of one dot, each narrow run `narrow` dots and each wide one `wide`.
function bars(symbol, { module, narrowWide }) {
  if (!symbol.twoWidths || !narrowWide) return { modules: symbol.modules, module };
  const [narrow, wide] = narrowWide;
  return { modules: symbol.modules.replace(/1+|0+/g, (run) => run[0].repeat(run.length === 1 ? narrow : wide)), module: 1 };
}

/** { width, height, elements } of a QR code's modules (rows of booleans), each `module` dots square. */
export function qrBlock(modules, module) {
  const size = modules.length * module;
  return { width: size, height: size, elements: [{ kind: "dots", dots: moduleDots(modules), scaleX: module, scaleY: module, code: true }] };
}
