// Receipts made by other people's software, for the preview's tests and for looking at: documents
// of ours turned into ESC/POS by receiptline, and receipts composed with
// @point-of-sale/receipt-printer-encoder, each with what a reader of the paper must find on it.
import receiptline from "receiptline";
import ReceiptPrinterEncoder from "@point-of-sale/receipt-printer-encoder";

// receiptline documents: { name, document, encoding }.
export const receiptlineDocuments = [
  {
    name: "cafe", encoding: "cp437", document: `^^^Tellumo Café
Marktstraße 7 · Zürich
{width:*,8}
|Cappuccino grande|4.50
|Croissant au beurre|3.20
|Tarte aux pommes, crème|5.90
-
^TOTAL|^13.60
"Paid by card|13.60
_Thank you!_ and \`inverted\` words
{code:5901234123457; option:ean,hri}
{code:T7-2026-12-15; option:code128,2,72,hri}
{code:https://app.tellumo.com/r/42; option:qrcode,5,m}`,
    scanned: ["EAN-13:5901234123457", "CODE-128:T7-2026-12-15", "QR-Code:https://app.tellumo.com/r/42"],
  },
  {
    name: "columns-and-rules", encoding: "cp858", document: `{border:line; width:10,*,8}
|Qty|Item|€
|2|Espresso doppio|5.00
|1|Eau minérale|2.40
{border:space; width:*}
Øre, ñandú, façade, Ærø
{align:right}
Right aligned line
{align:center}
Centred line`,
  },
  {
    name: "russian-cp866", encoding: "cp866", document: `^Чек № 42
Борщ|7.20
Пельмени|9.80
-
Итого|17.00
Спасибо за покупку!`,
  },
];

export function receiptlineEscPos({ document, encoding }) {
  const binary = receiptline.transform(document, { cpl: 48, encoding, command: "escpos" });
  return Uint8Array.from(binary, (c) => c.charCodeAt(0));
}

export function receiptlineSvg({ document, encoding }) {
  return receiptline.transform(document, { cpl: 48, encoding, command: "svg" });
}

/** A receipt of the encoder that holds only the picture, at the paper's left edge, in "raster" or "column" mode. */
export function encoderPicture(picture, imageMode) {
  return new ReceiptPrinterEncoder({ language: "esc-pos", columns: 48, imageMode })
    .initialize().image(picture.image, picture.image.width, picture.image.height, "threshold").encode();
}

// A black-and-white picture whose every pixel is known: a ring and diagonal stripes.
export function testPicture(width = 96, height = 64) {
  const rows = Array.from({ length: height }, (_, y) => Array.from({ length: width }, (_, x) => {
    const r = Math.hypot(x - 32, y - 32);
    return (r > 18 && r < 28) || (x > 64 && (x + y) % 8 < 3);
  }));
  const data = new Uint8ClampedArray(width * height * 4);
  rows.flat().forEach((black, i) => data.set(black ? [0, 0, 0, 255] : [255, 255, 255, 255], i * 4));
  return { rows, image: { data, width, height } };
}

// The barcodes of GS k that the encoder composes, with what a scanner reads from each (zbar's
// symbology name and data).
export const encoderBarcodes = [
  ["5901234123457", "ean13", "EAN-13:5901234123457"],
  ["96385074", "ean8", "EAN-8:96385074"],
  ["036000291452", "upca", "UPC-A:036000291452"],
  ["01234565", "upce", "UPC-E:01234565"],
  ["TELLUMO-42", "code39", "CODE-39:TELLUMO-42"],
  ["RECEIPT 93", "code93", "CODE-93:RECEIPT 93"],
  ["Order #1234-b", "code128", "CODE-128:Order #1234-b"],
  ["12345678", "itf", "I2/5:12345678"],
  ["A40156B", "codabar", "Codabar:A40156B"],
];

/** Receipts of the encoder: { name, bytes, scanned: [zbar lines], picture? }. */
export function encoderReceipts() {
  const encoder = () => new ReceiptPrinterEncoder({ language: "esc-pos", columns: 48, imageMode: "raster" });
  const picture = testPicture();
  const shop = encoder().initialize().codepage("auto")
    .align("center").size(2, 2).line("Tellumo").size(1, 1)
    .line("Grüße aus Zürich — 15.12.2026")
    .align("left")
    .table([{ width: 36, align: "left" }, { width: 12, align: "right" }],
           [["Flat white", "3.80"], ["Pain au chocolat", "2.90"], [(e) => e.bold(true).text("Total").bold(false), "6.70"]])
    .rule()
    .align("center").image(picture.image, picture.image.width, picture.image.height, "threshold")
    .barcode("5901234123457", "ean13", { height: 60, text: true })
    .qrcode("https://app.tellumo.com/r/2026-12-15/0042", { model: 2, size: 6, errorlevel: "m" })
    .pulse().cut().encode();
  let barcodes = encoder().initialize();
  for (const [value, symbology] of encoderBarcodes) {
    barcodes = barcodes.barcode(value, symbology, { height: 50, width: 2, text: true }).newline();
  }
  const greek = encoder().initialize().codepage("cp737")
    .line("Καλημέρα! Λογαριασμός")
    .line("Καφές φίλτρου     3.00")
    .codepage("cp866").line("Добрый день - Кофе 3.00")
    .cut().encode();
  return [
    { name: "encoder-shop", bytes: shop, picture: picture.rows,
      scanned: ["EAN-13:5901234123457", "QR-Code:https://app.tellumo.com/r/2026-12-15/0042"] },
    { name: "encoder-barcodes", bytes: barcodes.cut().encode(), scanned: encoderBarcodes.map(([, , scan]) => scan) },
    { name: "encoder-greek-cyrillic", bytes: greek, scanned: [],
      lines: ["Καλημέρα! Λογαριασμός", "Καφές φίλτρου 3.00", "Добрый день - Кофе 3.00"] },
  ];
}
