// The preview against receipts of other receipt libraries (library_receipts.mjs), read in Debian's
// chromium as a person reads paper: the words they were given on their lines, the codes that
// zbarimg and zxing-wasm read, the picture whole on the paper, and no warning but for what a
// library writes wrong. Pictures of each go to $SCREENSHOT_DIR/preview-libraries/.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { join } from "node:path";
import { renderReceipt } from "../../clients/js/preview/index.js";
import { dotsOnPaper, elementsOf, printed } from "../../clients/js/test/paper-reading.js";
import { openReceiptPage, picturesFolder } from "./receipt_page.mjs";
import { zxingRead } from "./decoders.mjs";
import { libraryReceipts } from "./library_receipts.mjs";

const pictures = picturesFolder("preview-libraries");
let page;

before(async () => {
  page = await openReceiptPage();
});
after(() => page?.close());

// Whether `paper` (rows of dots) holds `picture` somewhere, every dot of it as it is, in bands or whole.
function holdsPicture(paper, picture) {
  // Each dark dot of the paper may be the picture's first one.
  const firstRow = picture.findIndex((row) => row.includes(true));
  const firstColumn = picture[firstRow].indexOf(true);
  for (let y = 0; y < paper.length; y++) {
    for (let x = 0; x < paper[y].length; x++) {
      if (!paper[y][x]) continue;
      const [top, left] = [y - firstRow, x - firstColumn];
      if (top < 0 || left < 0) continue;
      if (picture.every((row, r) => row.every((dark, c) => paper[top + r]?.[left + c] === dark))) return true;
    }
  }
  return false;
}

test("node-thermal-printer, @react-thermal-printer/printer and escpos-buffer: words, codes and pictures as written", async (t) => {
  const receipts = await libraryReceipts();
  assert.ok(new Set(receipts.map((r) => r.name.split("-").slice(0, -1).join("-"))).size >= 3, "three libraries");
  for (const receipt of receipts) {
    await t.test(receipt.name, async () => {
      const warnings = [];
      await page.show(renderReceipt(receipt.bytes, { ...receipt.options, onWarning: (message) => warnings.push(message) }));
      const file = join(pictures, `${receipt.name}.png`);
      assert.deepEqual(await page.linesOf(0), receipt.lines, "the words on each line");
      assert.deepEqual(await page.scanned(file), [...receipt.scanned].sort(), "what zbarimg reads");
      const symbols = (await zxingRead(file)).filter((line) => /^(PDF417|MaxiCode|Aztec|DataMatrix)/.test(line));
      assert.deepEqual(symbols, [...receipt.symbols].sort(), "the 2D symbols zxing-wasm reads");
      assert.deepEqual(warnings, receipt.warnings, "warnings");
      const { bands, length, width } = printed(receipt.bytes, receipt.options);
      assert.ok(holdsPicture(dotsOnPaper(bands, width, length), receipt.picture), "the picture, every dot");
      if (receipt.maxiCode) {
        assert.ok(elementsOf(bands, "dots").some((e) => e.width === 225 && e.height === 216), "a MaxiCode of its size");
      }
    });
  }
});
