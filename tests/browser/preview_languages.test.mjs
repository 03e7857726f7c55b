// The preview in every printer language and script it draws, read in Debian's chromium as a
// person reads paper: receiptline's documents in eight scripts, turned into the bytes of every
// command set receiptline writes, show the same words on the same lines as receiptline's own SVG
// of the document, and the codes that zbarimg reads; printed upside down, they read the same when
// the preview turns the paper; each printer model of @point-of-sale/receipt-printer-encoder, in its own
// language and code pages, shows the lines it was given and its codes. No case may leave a
// warning: every command these libraries write is one the preview knows.
// Pictures of each case, the preview beside receiptline's SVG, go to $SCREENSHOT_DIR/preview-languages/.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { openReceiptPage, picturesFolder } from "./receipt_page.mjs";
import { compareReceipt } from "./preview_agreement.mjs";
import { acceptanceCases, commandSets, encoderModelReceipts, receiptlineCases } from "./script_documents.mjs";
import { encoderReceipts, receiptlineDocuments, receiptlineEscPos } from "./sample_receipts.mjs";
import { detectLanguage } from "../../clients/js/preview/languages/detect.js";

const pictures = picturesFolder("preview-languages");
let page;

before(async () => {
  page = await openReceiptPage();
});
after(() => page?.close());

const cases = acceptanceCases();
const groups = {
  "receiptline": "receiptline's documents in every command set: the words, lines and codes of receiptline's own SVG",
  "upside-down": "receiptline's documents printed upside down read, turned, as the upright document",
  "encoder": "every printer model of the encoder, in its language and code pages: the lines it was given and its codes",
};

for (const [group, title] of Object.entries(groups)) {
  test(title, async (t) => {
    for (const receipt of cases.filter((c) => c.group === group)) {
      await t.test(receipt.name, async () => {
        const result = await compareReceipt(page, receipt, pictures);
        assert.equal(result.failure, undefined, receipt.name);
        // The reference itself: receiptline's receipts have seven lines of text (and the barcode's
        // readable text where the printer prints codes), the encoder's two or more.
        const least = receipt.svg ? 7 + (receipt.scanned.length > 0) : 2;
        assert.ok(result.theirs.length >= least, `${receipt.name}: ${JSON.stringify(result.theirs)}`);
        assert.deepEqual(result.ours, result.theirs, `${receipt.name}: the words on each line`);
        assert.deepEqual(result.codes, [...receipt.scanned].sort(), `${receipt.name}: the codes zbarimg reads`);
        assert.deepEqual(result.warnings, [], `${receipt.name}: warnings`);
        if (receipt.ruleAsText) assert.ok(result.rules.length >= 1, `${receipt.name}: the rule printed as a row of characters`);
        if (receipt.turned) {
          // As printed, before the paper is turned: the last line first, each line's characters turned round with it.
          const characters = (line) => [...line.replace(/ /g, "")].sort().join("");
          assert.deepEqual(result.printed.map(characters), [...result.ours].reverse().map(characters), `${receipt.name}: as printed`);
        }
      });
    }
  });
}

// Detection decides on the head of the bytes, and only for Star: no ESC/POS receipt of the
// corpus may be taken for Star, and every Star receipt that begins as receiptline's and the
// encoder's do (ESC @, then ESC RS or CAN ESC GS) is recognised.
test("no receipt of one printer language is taken for the other", () => {
  const starCommands = new Set(commandSets.map((c) => c.command).filter((c) => /star/.test(c)));
  const receipts = [
    ...receiptlineCases().map((c) => ({ name: c.name, star: starCommands.has(c.command), bytes: c.bytes() })),
    ...receiptlineCases({ upsideDown: true }).map((c) => ({ name: c.name, star: starCommands.has(c.command), bytes: c.bytes() })),
    ...encoderModelReceipts().map((r) => ({ name: r.name, star: r.language !== "esc-pos", bytes: r.bytes })),
    ...encoderReceipts().map((r) => ({ name: r.name, star: false, bytes: r.bytes })),
    ...receiptlineDocuments.map((d) => ({ name: d.name, star: false, bytes: receiptlineEscPos(d) })),
  ];
  for (const { name, star, bytes } of receipts) {
    assert.equal(detectLanguage(bytes) !== null, star, name);
  }
});
