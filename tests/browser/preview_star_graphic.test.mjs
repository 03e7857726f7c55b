// Star's graphic mode, as receiptline writes it for Star's graphic-mode printers ("stargraphic"):
// the preview of its bytes beside receiptline's own SVG of the document, rasterised by Debian's
// chromium, dot for dot; and a whole receipt of words and codes sent as one picture, whose codes
// zbarimg reads from the preview. Pictures go to $SCREENSHOT_DIR/preview-star-graphic/.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { join } from "node:path";
import { openReceiptPage, picturesFolder, preview as previewOf } from "./receipt_page.mjs";
import { receiptlineDocuments, receiptlineSvg } from "./sample_receipts.mjs";
import { receiptlineSvgOf, starGraphicBytes, starGraphicDocuments } from "./star_graphic_documents.mjs";

const pictures = picturesFolder("preview-star-graphic");
let page;

before(async () => {
  page = await openReceiptPage();
});
after(() => page?.close());

const preview = (bytes) => previewOf(bytes, { printerModel: "stargraphic" });

test("receiptline's stargraphic receipts print every dot where receiptline's SVG shows it", async () => {
  for (const { name, document } of starGraphicDocuments) {
    const { svg, warnings } = preview(starGraphicBytes(document));
    await page.show(svg, receiptlineSvgOf(document));
    await page.screenshot(join(pictures, `${name}.png`));
    const [ours, theirs] = [await page.shownDots(0), await page.shownDots(1)];
    assert.equal(ours.length, theirs.length, `${name}: the paper's length`);
    assert.ok(theirs.flat().filter(Boolean).length > 5000, `${name}: receiptline's SVG shows its pictures`);
    assert.deepEqual(ours, theirs, name);
    assert.deepEqual(warnings, [], name);
  }
});

test("a receipt of words and codes sent as one stargraphic picture keeps its codes readable", async () => {
  const cafe = receiptlineDocuments.find((d) => d.name === "cafe");
  await page.show(receiptlineSvg(cafe));
  const picture = (await page.page.locator("body > div > svg").screenshot()).toString("base64");
  // receiptline's own way of printing a text receipt in graphic mode: the receipt as a picture,
  // thresholded (diffused, as receiptline does by default, its black prints speckled, and the QR
  // code no longer scans, on the printer as in the preview).
  const { svg, warnings } = preview(starGraphicBytes(`{image:${picture}}\n`));
  await page.show(svg);
  assert.deepEqual(await page.scanned(join(pictures, "cafe-as-picture.png")), [...cafe.scanned].sort());
  assert.deepEqual(warnings, []);
});
