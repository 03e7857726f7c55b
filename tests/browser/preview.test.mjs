// The receipt preview against software that is not ours, rasterised by Debian's chromium: the
// words of receiptline's documents on the same lines as in receiptline's own SVG, barcodes and QR
// codes that zbarimg reads back, and pictures that keep every pixel. Each receipt is left as a
// picture, the preview beside receiptline's SVG, in $SCREENSHOT_DIR/preview/.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { join } from "node:path";
import { openReceiptPage, picturesFolder, preview } from "./receipt_page.mjs";
import {
  encoderPicture, encoderReceipts, receiptlineDocuments, receiptlineEscPos, receiptlineSvg, testPicture,
} from "./sample_receipts.mjs";

const pictures = picturesFolder("preview");
let page;

before(async () => {
  page = await openReceiptPage();
});
after(() => page?.close());


const show = (...svgs) => page.show(...svgs);
const linesOf = (index) => page.linesOf(index);
const scanned = (name, index = 0) => page.scanned(join(pictures, `${name}.png`), index);

test("receiptline's documents: the same words on the same lines as receiptline's own SVG", async () => {
  for (const document of receiptlineDocuments) {
    const { svg, warnings } = preview(receiptlineEscPos(document));
    await show(svg, receiptlineSvg(document));
    await page.screenshot(join(pictures, `receiptline-${document.name}.png`));
    const [ours, theirs] = [await linesOf(0), await linesOf(1)];
    assert.ok(theirs.length >= 5, `${document.name}: ${JSON.stringify(theirs)}`);
    assert.deepEqual(ours, theirs, document.name);
    assert.deepEqual(warnings, [], document.name);
  }
});

test("zbarimg reads the preview's barcodes and QR codes, from receiptline and from the encoder", async () => {
  const receipts = [
    ...receiptlineDocuments.filter((d) => d.scanned).map((d) => ({ ...d, bytes: receiptlineEscPos(d) })),
    ...encoderReceipts().filter((r) => r.scanned.length > 0),
  ];
  for (const { name, bytes, scanned: expected } of receipts) {
    const { svg, warnings } = preview(bytes);
    await show(svg);
    assert.deepEqual(await scanned(`scanned-${name}`), [...expected].sort(), name);
    assert.deepEqual(warnings, [], name);
  }
});

test("a picture keeps every pixel, and text in Greek and Cyrillic code pages reads as written", async () => {
  const picture = testPicture();
  // GS v 0 raster images, and ESC * column images in strips of 24 dots.
  for (const imageMode of ["raster", "column"]) {
    const { svg, warnings } = preview(encoderPicture(picture, imageMode));
    assert.deepEqual(warnings, [], imageMode);
    await show(svg);
    assert.deepEqual(await page.darkDots(picture.image.width, picture.image.height), picture.rows, imageMode);
  }

  const foreign = encoderReceipts().find((r) => r.lines);
  await show(preview(foreign.bytes).svg);
  await page.screenshot(join(pictures, `${foreign.name}.png`));
  assert.deepEqual(await linesOf(0), foreign.lines);
});
