// The receipt preview against @point-of-sale/receipt-printer-encoder's printer models, in Node:
// each model's receipt in several alphabets, composed by the encoder in the model's own language
// (ESC/POS, StarPRNT, Star Line) with the code pages that model has, reads back as written; its
// paper is the model's width.
import { test } from "node:test";
import assert from "node:assert/strict";
import ReceiptPrinterEncoder from "@point-of-sale/receipt-printer-encoder";
import { renderReceipt } from "../../clients/js/preview/index.js";

// Lines in alphabets that need code pages beyond ASCII; each model prints those its pages hold.
const lines = [
  "Grüße aus Zürich, 3 crème brûlée", // Latin-1
  "Zażółć gęślą jaźń, Dziękujemy", // Polish
  "Καλημέρα! Λογαριασμός 12.50", // Greek
  "Добрый день! Итого 570.00", // Cyrillic
  "Teşekkürler, İstanbul Çarşı", // Turkish
  "שלום, תודה רבה", // Hebrew
];

const unescape = (text) => text.replace(/&(amp|lt|gt|quot);/g, (_, name) => ({ amp: "&", lt: "<", gt: ">", quot: '"' })[name]);
const textsOf = (svg) => [...svg.matchAll(/<text [^>]*>([^<]*)<\/text>/g)].map((m) => unescape(m[1]));

// The lines the model can print: those the encoder writes without putting "?" for a character.
function printable(model) {
  return lines.filter((line) => {
    const bytes = new ReceiptPrinterEncoder({ printerModel: model, errors: "relaxed" }).codepage("auto").text(line).encode();
    return !bytes.includes(0x3f);
  });
}

test("every model of the encoder, in its own language: its code pages read back as the encoder wrote them, on its paper", () => {
  const models = ReceiptPrinterEncoder.printerModels.map((m) => m.id);
  assert.ok(models.length >= 39, models.join());
  let readOtherwiseByEpson = 0;
  for (const model of models) {
    const written = printable(model);
    assert.ok(written.length >= 1, `${model} prints none of the lines`);
    const encoder = new ReceiptPrinterEncoder({ printerModel: model }).initialize().codepage("auto");
    for (const line of written) encoder.line(line);
    const bytes = encoder.encode();
    const warnings = [];
    const svg = renderReceipt(bytes, { printerModel: model, onWarning: (message) => warnings.push(message) });
    assert.deepEqual(textsOf(svg), written, model);
    assert.deepEqual(warnings, [], model);
    const width = new ReceiptPrinterEncoder({ printerModel: model }).printableWidth;
    assert.match(svg, new RegExp(`^<svg [^>]*width="${width}"`), model);
    // An ESC/POS model's bytes read with Epson's numbers: different letters where the model's differ.
    const language = new ReceiptPrinterEncoder({ printerModel: model }).language;
    if (language === "esc-pos" && JSON.stringify(textsOf(renderReceipt(bytes, { onWarning: () => {} }))) !== JSON.stringify(written)) {
      readOtherwiseByEpson++;
    }
  }
  // Bixolon SRP-350III, Citizen, Fujitsu, HP, MPT-II, POS-5890, POS-8360, both Xprinters, Youku.
  assert.ok(readOtherwiseByEpson >= 10, `only ${readOtherwiseByEpson} models read otherwise with Epson's numbers`);
});
