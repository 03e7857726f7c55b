// A barcode as the printer lays it out: bars of the module width and height that the receipt set,
// centred under or over its human-readable text, printed in the readable text's font.
import { moduleDots } from "./dots.js";

/**
 * { width, height, elements } of the symbol ({ modules, readable }) for a paper's block.
 * settings: { module, height, readableAbove, readableBelow, readableFont: { width, height } }.
 */
export function barcodeBlock(symbol, settings) {
  const { module, height: barsHeight, readableAbove: above, readableBelow: below, readableFont: font } = settings;
  const barsWidth = symbol.modules.length * module;
  const textWidth = [...symbol.readable].length * font.width;
  const blockWidth = Math.max(barsWidth, above || below ? textWidth : 0);
  const barsTop = above ? font.height : 0;
  const elements = [{ kind: "dots", x: Math.floor((blockWidth - barsWidth) / 2), y: barsTop,
                      dots: moduleDots(symbol.modules), scaleX: module, scaleY: barsHeight, code: true }];
  const caption = (y) => ({ kind: "caption", x: Math.floor((blockWidth - textWidth) / 2), y, text: symbol.readable,
                            width: textWidth, size: Math.round(font.height * 0.8) });
  if (above) elements.push(caption(0));
  if (below) elements.push(caption(barsTop + barsHeight));
  return { width: blockWidth, height: barsHeight + (above ? font.height : 0) + (below ? font.height : 0), elements };
}
