// Declarations of @tellumo/print-bridge-client/preview (preview/index.js).

/**
 * A receipt printer's command language. "esc-pos" (Epson's, spoken by most printers) is drawn;
 * "star-prnt" and "star-line" (Star Micronics) are not read yet: asked for, the preview warns once
 * and draws an empty receipt rather than guess at the bytes.
 */
export type PrinterLanguage = "esc-pos" | "star-prnt" | "star-line";

export interface RenderReceiptOptions {
  /** The paper's printable width in printer dots: 576 (80 mm paper, the default) or 384 (58 mm). */
  width?: number;
  /** Told of each command that the preview skips or cannot show, with its offset in the bytes. */
  onWarning?: (message: string, offset: number) => void;
  /** The printer language of the bytes; "esc-pos" by default. */
  language?: PrinterLanguage;
}

/**
 * The receipt that the bytes print, as SVG markup: text as SVG <text> on the printer's character
 * cells, barcodes, QR codes and images dot by dot, a cut and a drawer pulse as drawn marks. Needs
 * no DOM and no network.
 */
export declare function renderReceipt(bytes: Uint8Array | readonly number[], options?: RenderReceiptOptions): string;
