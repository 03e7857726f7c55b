// What the receipt preview takes from its libraries.
export { default as qrcode } from "qrcode-generator";
export { default as CodepageEncoder } from "@point-of-sale/codepage-encoder";
export { CODE39 } from "jsbarcode/bin/barcodes/CODE39/index.js";
export { CODE93, CODE93FullASCII } from "jsbarcode/bin/barcodes/CODE93/index.js";
// The master class, which takes the code sets as the data names them (index.js exports the one that picks them).
import code128 from "jsbarcode/bin/barcodes/CODE128/CODE128.js";
export const CODE128 = code128.default;
export { EAN13, EAN8, UPC, UPCE } from "jsbarcode/bin/barcodes/EAN_UPC/index.js";
export { ITF } from "jsbarcode/bin/barcodes/ITF/index.js";
export { codabar } from "jsbarcode/bin/barcodes/codabar/index.js";
