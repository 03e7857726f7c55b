// Declarations of @tellumo/print-bridge-client/preview (preview/index.js).

export interface RenderReceiptOptions {
  /** The paper's printable width in printer dots: 576 (80 mm paper, the default) or 384 (58 mm). */
  width?: number;
  /** Told of each command that the preview skips or cannot show, with its offset in the bytes. */
  onWarning?: (message: string, offset: number) => void;
}

/**
 * The receipt that the ESC/POS bytes print, as SVG markup: text as SVG <text> on the printer's
 * character cells, barcodes, QR codes and images dot by dot, a cut and a drawer pulse as drawn
 * marks. Needs no DOM and no network.
 */
export declare function renderReceipt(bytes: Uint8Array | readonly number[], options?: RenderReceiptOptions): string;
