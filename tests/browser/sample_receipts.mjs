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

// One receipt in each script the preview draws, with the codes a scanner must read from it.
// `preview` holds what renderReceipt needs beyond the bytes: a Big5 receipt's bytes are the same
// commands as a GB18030 one's, and only the printer knows which it has.
export const scriptDocuments = [
  {
    name: "japanese", encoding: "shiftjis", document: `^^^喫茶てるも
東京都渋谷区神南 1-2-3
{width:*,10}
|ブレンドコーヒー|¥450
|抹茶ラテ (アイス)|¥520
-
^合計|^¥970
"ありがとうございました"
{code:4901234567894; option:ean,hri}
{code:https://app.tellumo.com/r/jp; option:qrcode,4,m}`,
    scanned: ["EAN-13:4901234567894", "QR-Code:https://app.tellumo.com/r/jp"],
  },
  {
    name: "simplified-chinese", encoding: "gb18030", document: `^^咖啡馆收据
上海市 南京东路 88号
{width:*,10}
|拿铁咖啡|28.00
|蓝莓松饼|16.50
-
^合计|^44.50
_谢谢光临_
{code:TM-2026-0042; option:code128,2,60,hri}
{code:https://app.tellumo.com/r/cn; option:qrcode,4,m}`,
    scanned: ["CODE-128:TM-2026-0042", "QR-Code:https://app.tellumo.com/r/cn"],
  },
  {
    name: "traditional-chinese", encoding: "big5", preview: { doubleByte: "big5" }, document: `^^咖啡廳收據
臺北市 信義路五段 7號
{width:*,10}
|珍珠奶茶|65
|鳳梨酥|40
-
^總計|^105
謝謝光臨，歡迎再來
{code:TW-0042; option:code39,2,60,hri}
{code:https://app.tellumo.com/r/tw; option:qrcode,4,m}`,
    scanned: ["CODE-39:TW-0042", "QR-Code:https://app.tellumo.com/r/tw"],
  },
  {
    name: "korean", encoding: "ksc5601", document: `^^카페 영수증
서울특별시 강남구 테헤란로 42
{width:*,10}
|아메리카노|4,500
|치즈 케이크|6,000
-
^합계|^10,500
감사합니다
{code:8801234567893; option:ean,hri}
{code:https://app.tellumo.com/r/kr; option:qrcode,4,m}`,
    scanned: ["EAN-13:8801234567893", "QR-Code:https://app.tellumo.com/r/kr"],
  },
  {
    name: "thai", encoding: "tis620", document: `^^ร้านกาแฟเทลลูโม
กรุงเทพมหานคร
{width:*,10}
|กาแฟเย็น|55.00
|ชาไทย น้ำแข็ง|45.00
-
^รวม|^100.00
ขอบคุณครับ
{code:TH-0042; option:code128,2,60,hri}
{code:https://app.tellumo.com/r/th; option:qrcode,4,m}`,
    scanned: ["CODE-128:TH-0042", "QR-Code:https://app.tellumo.com/r/th"],
  },
  { ...receiptlineDocuments[0], name: "latin" },
  {
    name: "cyrillic", encoding: "cp866", document: `^^Кафе Теллумо
Москва, Тверская ул. 7
{width:*,10}
|Капучино|250.00
|Сырники со сметаной|320.00
-
^Итого|^570.00
Спасибо за покупку!
{code:RU-2026-42; option:code128,2,60,hri}`,
    scanned: ["CODE-128:RU-2026-42"],
  },
];

// The ESC/POS command sets receiptline writes, each read with the printer model of the same name.
// Its dot-impact set prints no barcode and no QR code.
export const escPosCommandSets = ["escpos", "epson", "sii", "citizen", "fit", "impact", "generic"];
export const printsCodes = (commandSet) => commandSet !== "impact";

export function receiptlineEscPos({ document, encoding }, command = "escpos", options = {}) {
  const binary = receiptline.transform(document, { cpl: 48, encoding, command, ...options });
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
