// Every symbol the printers print besides the barcodes and QR codes of preview.test.mjs, written
// in ESC/POS and in Star's languages as the manuals give the commands, drawn by the preview,
// rasterised by Debian's chromium and read back by decoders that are not the encoder: ZXing-C++
// (zxing-wasm) for all of them, and zbarimg too for those that zbar reads (GS1 DataBar, GS1-128,
// EAN). Pictures of each go to $SCREENSHOT_DIR/preview-symbols/.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { join } from "node:path";
import { openReceiptPage, picturesFolder, preview } from "./receipt_page.mjs";
import { zxingRead } from "./decoders.mjs";
import { escPosSymbolReceipts, starSymbolReceipts } from "./symbol_receipts.mjs";

const pictures = picturesFolder("preview-symbols");
let page;

before(async () => {
  page = await openReceiptPage();
});
after(() => page?.close());

// zbar's names of the formats it reads, by ZXing's.
const zbarNames = { DataBarOmni: "DataBar", DataBarStk: "DataBar", DataBarExp: "DataBar-Exp", Code128: "CODE-128", EAN13: "EAN-13" };
// "Format:" expects a symbol of that format whatever it reads.
const matches = (read, expected) => read.length === expected.length &&
  read.every((line, i) => (expected[i].endsWith(":") ? line.startsWith(expected[i]) : line === expected[i]));

async function readBack(receipts) {
  for (const { name, language, bytes, scanned } of receipts) {
    const { svg, warnings } = preview(bytes, { language });
    await page.show(svg);
    const file = join(pictures, `${name}.png`);
    const zbar = await page.scanned(file);
    const expected = [...scanned].sort();
    const read = await zxingRead(file);
    assert.ok(matches(read, expected), `${name}: ZXing read ${JSON.stringify(read)}, not ${JSON.stringify(expected)}`);
    const forZbar = expected.flatMap((line) => {
      const [format, ...data] = line.split(":");
      return zbarNames[format] ? [`${zbarNames[format]}:${data.join(":")}`] : [];
    }).sort();
    assert.deepEqual(zbar, forZbar, `${name}: zbarimg`);
    assert.deepEqual(warnings, [], name);
  }
}

test("ESC/POS: PDF417, MicroPDF417's kin, Micro QR, MaxiCode, GS1 DataBar, composite, Aztec and DataMatrix of GS ( k, and GS k's GS1 kinds read back", async () => {
  await readBack(escPosSymbolReceipts());
});

test("StarPRNT and Star Line: PDF417 of ESC GS x in each way of sizing it, and GS1 DataBar of ESC GS ( k read back", async () => {
  await readBack(starSymbolReceipts());
});
